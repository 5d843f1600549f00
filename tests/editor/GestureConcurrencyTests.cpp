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

    // Rounds go on until the host has rebuilt the loop several times under them, however fast
    // either side runs.
    int rounds = 0;
    size_t exportedWhileParked = 0;
    while (rounds < 48 || host.rebuildsSoFar() < 6)
    {
        click (editor, 150.0f, leftButton | ctrlKey | shiftKey);
        wheel (editor, 250.0f, ctrlKey, 0.0f, rounds % 2 == 0 ? 1.0f : -1.0f);
        MousePress (editor, 100.0f, middleButton).dragTo (20.0f).release();
        MousePress preview (editor, (float) (rounds % 400), leftButton | altKey);
        preview.release();
        MousePress (editor, 50.0f, leftButton).dragTo (300.0f).release();
        if (rounds % 8 == 0)
            MousePress (editor, 100.0f, leftButton).dragTo (120.0f).release(); // inside: one export
        if (rounds % 8 == 4)
        {
            // An export while the host rests: a loop that stays is always exported. (One that the
            // host rebuilds meanwhile may be refused, the frames it was taken from being gone.)
            host.park();
            editor.showWholeLoop();
            g.select (0, 1000); // audio at every rate the host prepares
            const float x = editor.currentMapping().sampleToX (500.0);
            const auto before = g.dragged.size();
            MousePress (editor, x, leftButton).dragTo (x + 20.0f).release();
            exportedWhileParked += g.dragged.size() - before;
            host.resume();
        }
        editor.zoomAt (2.0, 0.0f);
        ++rounds;
    }
    host.finish();

    EXPECT_EQ (exportedWhileParked, (size_t) (rounds + 3) / 8);
    for (const auto& clip : g.dragged)
        EXPECT_TRUE (clip.existsAsFile());
}
