// A host re-prepares the processor on its own thread (reallocating the loop and the peaks) and
// runs audio through it while the message thread paints. Under ThreadSanitizer and
// AddressSanitizer this shows that painting never races a rebuild or reads freed storage.
#include "EditorFixture.h"
#include "RebuildingHost.h"

#include <gtest/gtest.h>

using namespace quillon::test;

TEST (PaintConcurrency, PaintingWhileTheHostRebuildsTheLoopReadsOnlyLiveStorage)
{
    EditorFixture f (48000.0, 1.0, 800, 120);
    auto& p = f.processor();
    auto& editor = *f.editor;
    editor.selectionStart = 1000;
    editor.selectionEnd = 20000;

    RebuildingHost host (p);

    juce::Image image (juce::Image::ARGB, 800, 120, true, juce::SoftwareImageType());
    int paints = 0;
    const auto until = juce::Time::getMillisecondCounter() + 600;
    while (juce::Time::getMillisecondCounter() < until)
    {
        p.visualMode = paints % 2;
        p.viewSeconds = paints % 3 == 0 ? 0.05 : 0.0;
        {
            juce::Graphics g (image);
            editor.paint (g);
        }
        // The mapping the gestures use reads the loop length under the same lock; the loop is at
        // most one second of the highest rate.
        EXPECT_LE (editor.currentMapping().xToSample (799.0), 192000);
        EXPECT_LE (editor.currentMapping().span, 192000.0);
        ++paints;
    }
    const int rebuilds = host.finish();

    EXPECT_GT (paints, 5);
    EXPECT_GT (rebuilds, 5);
}
