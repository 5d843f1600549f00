#include "support/AddressSpaceLimit.h"
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

using namespace quillon;

using quillon::test::AddressSpaceLimit;

TEST (MemoryLimit, ALoopThatCannotBeAllocatedLeavesTheProcessorPassingAudioThrough)
{
    quillon::test::ProcessorHarness h (192000.0, 30.0);
    {
        const AddressSpaceLimit limit (256 << 20);
        ASSERT_TRUE (limit.applied);
        h->setDuration (900.0); // 15 minutes at 192 kHz: 1.4 GB
        EXPECT_EQ (h.loopLength(), 0);
        EXPECT_EQ (h->numPeakBlocks, 0);
        EXPECT_TRUE (h->peaks.empty());

        h->muteOutput = true; // without a loop the block passes untouched, even muted
        auto block = quillon::test::signatureBlock (0, 512);
        const auto input = block;
        h.process (block);
        EXPECT_TRUE (quillon::test::identical (block, input));
        EXPECT_EQ (h->writePosition.load(), 0);

        juce::AudioBuffer<float> dest;
        EXPECT_FALSE (h->copyRegion (0, 100, dest));
    }

    // With memory back, the next preparation builds the loop.
    h->prepareToPlay (192000.0, 512);
    EXPECT_EQ (h.loopLength(), 192000 * 900);
}

TEST (MemoryLimit, ALoopBeyondFifteenMinutesIsBoundedToThem)
{
    struct Case
    {
        double rate, seconds;
        int frames;
    };
    // Durations no menu offers, as from a damaged project.
    for (const auto c : { Case { 48000.0, 3600.0, 48000 * 900 }, Case { 1000.0, 1.0e5, 1000 * 900 } })
    {
        QuillonProcessor p;
        p.prepareToPlay (c.rate, 512);
        p.setDuration (c.seconds);
        EXPECT_EQ (p.loop.getNumSamples(), c.frames) << c.rate << " Hz, " << c.seconds << " s";
        EXPECT_EQ (p.duration.load(), 900.0); // the duration in use, which is what is saved
    }
}
