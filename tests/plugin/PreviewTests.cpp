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

// 1000 signature frames captured into a 2000-frame loop, then a preview of [from, to) started.
struct PreviewingHarness : ProcessorHarness
{
    PreviewingHarness (juce::int64 from, juce::int64 to, bool captured, bool muted)
        : ProcessorHarness (1000.0, 2.0)
    {
        captureSignature (1000);
        processor->capturePlayback = captured;
        processor->muteOutput = muted;
        startPreview (from, to);
    }
};
} // namespace

TEST (Preview, PlaysForwardAndStopsAtItsEndInTheMiddleOfABlock)
{
    ProcessorHarness h (1000.0, 1.25);
    h.captureSignature (1000);
    h->paused = true;
    h.startPreview (480, 500);

    auto out = silence (64);
    h.process (out);
    for (int k = 0; k < 64; ++k)
    {
        const float expected = k < 20 ? signature (480 + k, 0) : 0.0f;
        ASSERT_EQ (out.getSample (0, k), expected) << k;
    }
    EXPECT_EQ (h->loop.previewPosition(), -1);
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
        h.startPreview (c.from, c.to);

        auto out = silence (32);
        h.process (out);
        EXPECT_EQ (h->loop.previewPosition(), -1) << c.name;
        EXPECT_EQ (out.getMagnitude (0, 32), 0.0f) << c.name;
    }
}

TEST (Preview, CapturePlaybackDecidesWhetherItIsRecordedAndMuteWhetherTheInputIsHeard)
{
    struct Case
    {
        const char* name;
        bool captured, muted;
    };
    const Case cases[] = {
        { "neither: heard, not recorded", false, false },
        { "capture playback: heard and recorded", true, false },
        { "mute: heard alone, not recorded", false, true },
        { "both: heard alone, once and in time, and recorded", true, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        PreviewingHarness h (100, 1000, c.captured, c.muted);
        for (int b = 0; b < 3; ++b)
        {
            auto block = constant (50, 0.5f);
            h.process (block);
            for (int ch = 0; ch < 2; ++ch)
                for (int k = 0; k < 50; ++k)
                {
                    const float preview = signature (100 + 50 * b + k, ch);
                    ASSERT_EQ (block.getSample (ch, k), (c.muted ? 0.0f : 0.5f) + preview) << b << ":" << ch << ":" << k;
                    ASSERT_EQ (h.storedSample (ch, 1000 + 50 * b + k), 0.5f + (c.captured ? preview : 0.0f)) << b << ":" << ch << ":" << k;
                }
            EXPECT_EQ (h->loop.previewPosition(), 150 + 50 * b);
        }
    }
}

TEST (Preview, WithCapturePlaybackAndMuteAPreviewEndingMidBlockIsHeardUpToItsEnd)
{
    PreviewingHarness h (100, 110, true, true);

    auto block = constant (50, 0.5f);
    h.process (block);
    for (int k = 0; k < 50; ++k)
        ASSERT_EQ (block.getSample (0, k), k < 10 ? signature (100 + k, 0) : 0.0f) << k;
    EXPECT_EQ (h->loop.previewPosition(), -1);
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
        h.startPreview (c.from, 3000);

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
        EXPECT_EQ (h->loop.previewPosition(), c.from + 150);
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
    h.startPreview (500, 700);

    auto out = silence (200);
    h.process (out);
    for (int k = 0; k < 200; ++k)
    {
        const juce::int64 frame = 500 + k;
        ASSERT_EQ (out.getSample (0, k), signature (frame, 0)) << k;
        ASSERT_EQ (out.getSample (1, k), signature (frame, frame < 600 ? 0 : 1)) << k;
    }
}
