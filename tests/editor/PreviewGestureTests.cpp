// Alt+click previews: which stretch of absolute audio a press under a loop index plays, and that
// the audio thread then plays exactly that stretch.
#include "GestureFixture.h"

#include <gtest/gtest.h>

using namespace quillon::test;

namespace
{
// Plays the running preview through the audio callback (capture paused, silent input) and returns
// the first absolute frame heard and how many frames were heard before it ended.
struct Heard
{
    juce::int64 first = -1;
    juce::int64 frames = 0;
};

Heard playPreview (GestureFixture& g)
{
    Heard heard;
    for (int block = 0; block < 64 && g.processor().loop.previewPosition() >= 0; ++block)
    {
        auto out = makeBlock (4096, 2, [] (int, int) { return 0.0f; });
        g.f.harness.process (out);
        for (int k = 0; k < out.getNumSamples() && out.getSample (0, k) != 0.0f; ++k, ++heard.frames)
        {
            // The signature's left channel is (frame + 1) / 2^21.
            const auto frame = (juce::int64) std::lround (out.getSample (0, k) * (float) (1 << 21)) - 1;
            if (heard.first < 0)
                heard.first = frame;
            EXPECT_EQ (frame, heard.first + heard.frames) << "frames out of order";
            if (frame != heard.first + heard.frames)
                return heard;
        }
    }
    return heard;
}
} // namespace

TEST (PreviewGesture, AltClickPlaysTheAudioUnderThePointerUpToTheNewestOrTheSelectionsEnd)
{
    constexpr int L = 51200; // 128 frames a pixel: pixel x is loop index 128 x
    struct Case
    {
        const char* name;
        juce::int64 written; // frames captured; the record line stands at written mod L
        float x;
        int selectionStart, selectionEnd;
        juce::int64 start, end; // the absolute frames played; start -1: nothing starts
    };
    const Case cases[] = {
        { "left of the line: this pass", L + 25600, 100.0f, -1, -1, L + 12800, L + 25600 },
        { "right of the line: the previous pass", L + 25600, 300.0f, -1, -1, 38400, L + 25600 },
        { "at the line: the oldest frame held", L + 25600, 200.0f, -1, -1, 25600, L + 25600 },
        { "before the loop has filled, in the written part", 25600, 100.0f, -1, -1, 12800, 25600 },
        { "before the loop has filled, beyond the written part", 25600, 300.0f, -1, -1, -1, -1 },
        { "nothing captured yet", 0, 100.0f, -1, -1, -1, -1 },
        { "inside a selection left of the line", L + 25600, 100.0f, 6400, 19200, L + 12800, L + 19200 },
        { "inside a selection right of the line", L + 25600, 300.0f, 32000, 44800, 38400, 44800 },
        { "inside a selection at its first index", L + 25600, 250.0f, 32000, 44800, 32000, 44800 },
        { "outside a selection", L + 25600, 300.0f, 6400, 19200, 38400, L + 25600 },
        { "right of the line in a selection the line stands in", L + 25600, 250.0f, 19200, 38400, 32000, 38400 },
        // The selection's end there holds older audio than the press: played up to the line,
        // where its export is cut too.
        { "left of the line in a selection the line stands in", L + 25600, 160.0f, 19200, 38400, L + 20480, L + 25600 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        GestureFixture g;
        g.captureUpTo (c.written);
        g.processor().paused = true; // the record line stays where it is while the preview plays
        g.select (c.selectionStart, c.selectionEnd);

        MousePress press (g.editor(), c.x, leftButton | altKey);
        if (c.start < 0)
        {
            EXPECT_FALSE (g.editor().previewing);
            EXPECT_EQ (g.processor().loop.previewPosition(), -1);
            press.release();
            continue;
        }
        EXPECT_TRUE (g.editor().previewing);
        EXPECT_EQ (g.processor().loop.previewPosition(), c.start);
        EXPECT_EQ (g.editor().selectionStart, c.selectionStart) << "a preview keeps the selection";

        const auto heard = playPreview (g);
        EXPECT_EQ (heard.first, c.start);
        EXPECT_EQ (heard.frames, c.end - c.start);
        press.release();
    }
}

TEST (PreviewGesture, ReleasingTheButtonStopsThePreviewAtOnce)
{
    GestureFixture g;
    g.captureUpTo (g.length() + 25600);
    MousePress press (g.editor(), 100.0f, leftButton | altKey);
    press.dragTo (300.0f); // a drag neither moves the preview nor selects
    ASSERT_EQ (g.processor().loop.previewPosition(), g.length() + 12800);
    EXPECT_EQ (g.editor().selectionStart, -1);
    press.release();
    EXPECT_FALSE (g.editor().previewing);
    EXPECT_EQ (g.processor().loop.previewPosition(), -1);
}
