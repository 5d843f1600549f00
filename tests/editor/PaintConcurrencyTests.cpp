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
    // Paints go on until the host has rebuilt the loop several times under them, however fast
    // either side runs.
    int paints = 0;
    while (paints < 48 || host.rebuildsSoFar() < 6)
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
    host.finish();
}
