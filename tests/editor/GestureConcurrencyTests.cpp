// Gestures while a host re-prepares the processor on its own thread, reallocating the loop, and
// runs audio through it. Under ThreadSanitizer and AddressSanitizer this shows that zooming,
// previews, selecting and exports read the loop only while it is live.
#include "GestureFixture.h"
#include "RebuildingHost.h"

#include <gtest/gtest.h>

using namespace quillon::test;

TEST (GestureConcurrency, GesturesWhileTheHostRebuildsTheLoopReadOnlyLiveStorage)
{
    GestureFixture g;
    auto& p = g.processor();
    auto& editor = g.editor();
    p.autoTrim = false;

    RebuildingHost host (p);

    int rounds = 0;
    const auto until = juce::Time::getMillisecondCounter() + 400;
    while (juce::Time::getMillisecondCounter() < until)
    {
        click (editor, 150.0f, leftButton | ctrlKey | shiftKey);
        wheel (editor, 250.0f, ctrlKey, 0.0f, rounds % 2 == 0 ? 1.0f : -1.0f);
        MousePress (editor, 100.0f, middleButton).dragTo (20.0f).release();
        MousePress preview (editor, (float) (rounds % 400), leftButton | altKey);
        preview.release();
        MousePress (editor, 50.0f, leftButton).dragTo (300.0f).release();
        if (rounds % 8 == 0)
            MousePress (editor, 100.0f, leftButton).dragTo (120.0f).release(); // inside: one export
        editor.zoomAt (2.0, 0.0f);
        ++rounds;
    }
    const int rebuilds = host.finish();

    EXPECT_GT (rounds, 5);
    EXPECT_GT (rebuilds, 5);
    EXPECT_FALSE (g.dragged.empty());
    for (const auto& clip : g.dragged)
        EXPECT_TRUE (clip.existsAsFile());
}
