#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

using namespace quillon;

using quillon::test::makeBlock;
using quillon::test::ProcessorHarness;
using quillon::test::signature;

namespace
{
juce::AudioBuffer<float> silence (int n)
{
    juce::AudioBuffer<float> b (2, n);
    b.clear();
    return b;
}

// A constant input that tells the input apart from preview audio.
juce::AudioBuffer<float> constant (int n, float v)
{
    return makeBlock (n, 2, [v] (int, int) { return v; });
}

// Starts a preview the way the editor does: the end first, then the position.
void startPreview (QuillonProcessor& p, juce::int64 from, juce::int64 to)
{
    p.previewEnd = to;
    p.previewPosition = from;
}

// 1000 signature frames captured into a 2000-frame loop, then a preview of [from, to) started.
struct PreviewingHarness : ProcessorHarness
{
    PreviewingHarness (juce::int64 from, juce::int64 to, bool captured, bool muted)
        : ProcessorHarness (1000.0, 2.0)
    {
        captureSignature (1000);
        processor->capturePlayback = captured;
        processor->muteOutput = muted;
        startPreview (*processor, from, to);
    }
};
} // namespace

TEST (Preview, PlaysForwardAndStopsAtItsEndInTheMiddleOfABlock)
{
    ProcessorHarness h (1000.0, 1.25);
    h.captureSignature (1000);
    h->paused = true;
    startPreview (*h, 480, 500);

    auto out = silence (64);
    h.process (out);
    for (int k = 0; k < 64; ++k)
    {
        const float expected = k < 20 ? signature (480 + k, 0) : 0.0f;
        ASSERT_EQ (out.getSample (0, k), expected) << k;
    }
    EXPECT_EQ (h->previewPosition.load(), -1);
}

TEST (Preview, EndsInTheFirstBlockWhenNothingCanBePlayed)
{
    struct Case
    {
        const char* name;
        juce::int64 from, to;
    };
    // After 3000 frames into a 1250-frame loop the loop holds 1750..2999.
    const Case cases[] = {
        { "at the write head", 3000, 3000 },
        { "older than the loop", 1000, 3000 },
        { "just older than the loop", 1749, 3000 },
        { "end before start", 2000, 1990 },
    };
    for (const auto& c : cases)
    {
        ProcessorHarness h (1000.0, 1.25);
        h.captureSignature (3000);
        h->paused = true;
        startPreview (*h, c.from, c.to);

        auto out = silence (32);
        h.process (out);
        EXPECT_EQ (h->previewPosition.load(), -1) << c.name;
        EXPECT_EQ (out.getMagnitude (0, 32), 0.0f) << c.name;
    }
}

TEST (Preview, WithoutCapturePlaybackIsHeardButNotRecorded)
{
    PreviewingHarness h (100, 1000, false, false);

    auto block = constant (50, 0.5f);
    h.process (block);

    for (int k = 0; k < 50; ++k)
    {
        ASSERT_EQ (block.getSample (0, k), 0.5f + signature (100 + k, 0));
        ASSERT_EQ (h.storedSample (0, 1000 + k), 0.5f); // the loop got the pure input
    }
    EXPECT_EQ (h->previewPosition.load(), 150);
}

TEST (Preview, WithCapturePlaybackIsRecordedToo)
{
    PreviewingHarness h (100, 1000, true, false);

    auto block = constant (50, 0.5f);
    h.process (block);

    for (int k = 0; k < 50; ++k)
    {
        ASSERT_EQ (block.getSample (1, k), 0.5f + signature (100 + k, 1));
        ASSERT_EQ (h.storedSample (1, 1000 + k), 0.5f + signature (100 + k, 1));
    }
    EXPECT_EQ (h->previewPosition.load(), 150);
}

TEST (Preview, WithCapturePlaybackAndMuteTheOutputCarriesTheCapturedStretchOnce)
{
    PreviewingHarness h (100, 1000, true, true);

    for (int b = 0; b < 3; ++b)
    {
        auto block = constant (50, 0.5f);
        h.process (block);
        for (int k = 0; k < 50; ++k)
        {
            // Heard: the preview alone, in time, one loop frame per output frame.
            ASSERT_EQ (block.getSample (0, k), signature (100 + 50 * b + k, 0)) << b << ":" << k;
            // Recorded: input plus the same stretch of preview.
            ASSERT_EQ (h.storedSample (0, 1000 + 50 * b + k), 0.5f + signature (100 + 50 * b + k, 0));
        }
    }
    EXPECT_EQ (h->previewPosition.load(), 250);
}

TEST (Preview, WithCapturePlaybackAndMuteAPreviewEndingMidBlockIsHeardUpToItsEnd)
{
    PreviewingHarness h (100, 110, true, true);

    auto block = constant (50, 0.5f);
    h.process (block);
    for (int k = 0; k < 50; ++k)
        ASSERT_EQ (block.getSample (0, k), k < 10 ? signature (100 + k, 0) : 0.0f) << k;
    EXPECT_EQ (h->previewPosition.load(), -1);
}

TEST (Preview, WithCapturePlaybackAndMuteAPreviewAtTheOldestFramesIsStillHeard)
{
    // After 3000 frames into a 2000-frame loop the loop holds 1000..2999. Each block's capture
    // overwrites the 50 oldest frames, which a preview started there is about to play.
    struct Case
    {
        const char* name;
        juce::int64 from;
    };
    const Case cases[] = {
        { "at the oldest frame", 1000 },
        { "half a block after it", 1025 },
        { "one block after it", 1050 },
        { "in the middle", 2000 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ProcessorHarness h (1000.0, 2.0);
        h.captureSignature (3000);
        h->capturePlayback = true;
        h->muteOutput = true;
        startPreview (*h, c.from, 3000);

        for (int b = 0; b < 3; ++b)
        {
            auto block = constant (50, 0.5f);
            h.process (block);
            for (int ch = 0; ch < 2; ++ch)
                for (int k = 0; k < 50; ++k)
                {
                    const juce::int64 frame = c.from + 50 * b + k;
                    ASSERT_EQ (block.getSample (ch, k), signature (frame, ch)) << b << ":" << k;
                    ASSERT_EQ (h.storedSample (ch, (3000 + 50 * b + k) % 2000), 0.5f + signature (frame, ch));
                }
        }
        EXPECT_EQ (h->previewPosition.load(), c.from + 150);
    }
}

// Blocks captured with one channel for both (here "Left only") and blocks captured in stereo sit
// side by side in the loop; a stereo preview across them plays each as it was stored.
TEST (Preview, PlaysBlocksKeptOnceAndStereoBlocksAlike)
{
    ProcessorHarness h (1000.0, 2.0);
    h->inputMode = 2;
    h.captureSignature (600, 100);
    h->inputMode = 0;
    h.captureSignature (400, 100);
    h->paused = true;
    startPreview (*h, 500, 700);

    auto out = silence (200);
    h.process (out);
    for (int k = 0; k < 200; ++k)
    {
        const juce::int64 frame = 500 + k;
        ASSERT_EQ (out.getSample (0, k), signature (frame, 0)) << k;
        ASSERT_EQ (out.getSample (1, k), signature (frame, frame < 600 ? 0 : 1)) << k;
    }
}
