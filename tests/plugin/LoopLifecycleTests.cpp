/*
 * Checks which calls keep the captured audio and which rebuild the loop empty. Preparing at the
 * same rate, setting the duration already in use and releasing resources keep it; a new rate or
 * duration discards it and restarts the write position at zero. The remaining tests feed in rates
 * and durations that give no usable length, and follow the rate handed to the recorder.
 */
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

#include <limits>

using namespace quillon;

using quillon::test::ProcessorHarness;
using quillon::test::signature;

TEST (LoopLifecycle, PrepareWithTheSameRateKeepsTheAudioAnotherRateDiscardsIt)
{
    ProcessorHarness h (1000.0, 2.0);
    h.captureSignature (1500);

    h->prepareToPlay (1000.0, 64);
    EXPECT_EQ (h->writePosition.load(), 1500);
    EXPECT_EQ (h->loop.getSample (0, 1499), signature (1499, 0));

    h->setDuration (2.0);
    EXPECT_EQ (h->writePosition.load(), 1500);

    // Preview positions are absolute frames of the audio about to be discarded, so the rebuild has
    // to stop the preview by setting -1.
    h->previewEnd = 1500;
    h->previewPosition = 10;
    h->prepareToPlay (2000.0, 64);
    EXPECT_EQ (h.loopLength(), 4000);
    EXPECT_EQ (h->writePosition.load(), 0);
    EXPECT_EQ (h->previewPosition.load(), -1);
    EXPECT_EQ (h->loop.getMagnitude (0, h.loopLength()), 0.0f);
    EXPECT_EQ (h->recorder.sampleRate.load(), 2000.0);
}

TEST (LoopLifecycle, DurationChangeRebuildsAtTheLoopRate)
{
    ProcessorHarness h (48000.0, 30.0);
    h.captureSignature (10000);
    h->setDuration (60.0);
    EXPECT_EQ (h.loopLength(), 48000 * 60);
    EXPECT_EQ (h->writePosition.load(), 0);
    // 2,880,000 frames make 11,250 blocks of 256, plus 2 gives 11,252. The same sum gives 2 for
    // the one-frame loop in the next test.
    EXPECT_EQ (h->numPeakBlocks, 48000 * 60 / 256 + 2);

    // Before any prepareToPlay the loop is built at the default 44100 Hz.
    QuillonProcessor fresh;
    fresh.setDuration (1.0);
    EXPECT_EQ (fresh.loop.getNumSamples(), 44100);
}

TEST (LoopLifecycle, RatesAndDurationsThatGiveNoUsableLengthBuildAOneFrameLoop)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case
    {
        // A zero, negative or NaN rate yields no positive frame count, and 48000 Hz for 0.00001 s
        // comes to 0.48 of a frame.
        double rate, seconds;
    };
    // Durations that are not a positive number, or too long, are mended instead (DeferredDurationTests.cpp).
    for (const auto c : { Case { 0.0, 30.0 }, Case { -48000.0, 30.0 }, Case { nan, 30.0 }, Case { 48000.0, 0.00001 } })
    {
        ProcessorHarness h (c.rate, c.seconds);
        EXPECT_EQ (h.loopLength(), 1) << c.rate << " Hz, " << c.seconds << " s";
        EXPECT_EQ (h->numPeakBlocks, 2);

        // The audio path keeps working with it.
        auto block = quillon::test::signatureBlock (0, 512);
        const auto input = block;
        h.process (block);
        EXPECT_TRUE (quillon::test::identical (block, input));
        // The write position counts frames captured and does not wrap with the loop, so it reaches
        // 512 while the single slot is left with the last frame, 511.
        EXPECT_EQ (h->writePosition.load(), 512);
        EXPECT_EQ (h->loop.getSample (0, 0), signature (511, 0));
    }
}

TEST (LoopLifecycle, ARateOfZeroOrLessLeavesTheRecorderRateAlone)
{
    QuillonProcessor p;
    p.prepareToPlay (96000.0, 512);
    EXPECT_EQ (p.recorder.sampleRate.load(), 96000.0);
    p.prepareToPlay (0.0, 512);
    p.prepareToPlay (-1.0, 512);
    // The recorder holds on to the last positive rate even though the loop itself has shrunk to
    // one frame.
    EXPECT_EQ (p.recorder.sampleRate.load(), 96000.0);
    EXPECT_EQ (p.loop.getNumSamples(), 1);
}

TEST (LoopLifecycle, ReleaseResourcesKeepsTheLoop)
{
    ProcessorHarness h (1000.0, 2.0);
    h.captureSignature (700);
    h->releaseResources();
    EXPECT_EQ (h.loopLength(), 2000);
    EXPECT_EQ (h->writePosition.load(), 700);
}
