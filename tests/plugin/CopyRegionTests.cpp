/*
 * Checks which captured frames copyRegion hands back for a requested range. Each parametrised case
 * fills a 1250-frame ring with signature frames, asks for a range in absolute frame numbers and
 * compares every copied sample with the signature of the frame it should be. A refused request
 * must leave the destination alone. Two further tests cover a loop just rebuilt and a processor
 * that was never prepared.
 */
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

using namespace quillon;

using quillon::test::ProcessorHarness;
using quillon::test::signature;

namespace
{
// Must equal the harness's 1000 Hz times 1.25 s, since the expected ranges below are computed from
// it.
constexpr int length = 1250;

struct RegionCase
{
    const char* name;
    juce::int64 written;         // frames captured before the copy
    // The end is exclusive: 100 to 400 asks for 300 frames. Either bound may lie outside what the
    // loop holds.
    juce::int64 start, end;      // requested range
    juce::int64 expectedFirst;   // first absolute frame copied, or -1 for "nothing"
    juce::int64 expectedCount;
};

class CopyRegion : public ::testing::TestWithParam<RegionCase>
{
};

TEST_P (CopyRegion, ClampsToWhatTheLoopHoldsAndCopiesInTimeOrder)
{
    const auto c = GetParam();
    ProcessorHarness h (1000.0, 1.25);
    h.captureSignature (c.written, 333);

    // This shape and marker value match no successful result, so a refused copy that resized or
    // cleared the buffer would show.
    juce::AudioBuffer<float> dest (1, 7);
    dest.setSample (0, 0, 42.0f);
    const bool copied = h->copyRegion (c.start, c.end, dest);

    if (c.expectedFirst < 0)
    {
        EXPECT_FALSE (copied);
        ASSERT_EQ (dest.getNumChannels(), 1); // untouched
        EXPECT_EQ (dest.getNumSamples(), 7);
        EXPECT_EQ (dest.getSample (0, 0), 42.0f);
        return;
    }

    ASSERT_TRUE (copied);
    ASSERT_EQ (dest.getNumChannels(), 2);
    ASSERT_EQ (dest.getNumSamples(), c.expectedCount);
    for (int k = 0; k < dest.getNumSamples(); ++k)
    {
        // With 3000 frames written, the oldest held frame, 1750, sits at ring index 500, so a
        // whole-loop copy must read 500 to 1249 and then 0 to 499.
        ASSERT_EQ (dest.getSample (0, k), signature (c.expectedFirst + k, 0)) << k;
        ASSERT_EQ (dest.getSample (1, k), signature (c.expectedFirst + k, 1)) << k;
    }
}

INSTANTIATE_TEST_SUITE_P (
    Ranges, CopyRegion,
    ::testing::Values (
        RegionCase { "NothingCapturedYet", 0, 0, 100, -1, 0 },
        RegionCase { "InsideFirstPass", 900, 100, 400, 100, 300 },
        RegionCase { "EndBeyondWriteHead", 900, 800, 5000, 800, 100 },
        RegionCase { "StartOlderThanLoop", 3000, 0, 2000, 3000 - length, 2000 - (3000 - length) },
        RegionCase { "WholeLoopAcrossTheWrap", 3000, 3000 - length, 3000, 3000 - length, length },
        RegionCase { "WholeLoopRequestedTooWide", 3000, -50000, 90000, 3000 - length, length },
        RegionCase { "EntirelyOverwritten", 3000, 0, 1000, -1, 0 },
        RegionCase { "EmptyAfterClamping", 900, 900, 1200, -1, 0 },
        RegionCase { "StartEqualsEnd", 900, 300, 300, -1, 0 },
        RegionCase { "StartAfterEnd", 900, 400, 300, -1, 0 }),
    [] (const auto& info) { return std::string (info.param.name); });
} // namespace

TEST (CopyRegionAfterRebuild, FindsNothingUntilTheNextCapture)
{
    ProcessorHarness h (1000.0, 1.25);
    h.captureSignature (1000);
    h->setDuration (2.0); // another length: rebuilt, empty

    juce::AudioBuffer<float> dest;
    EXPECT_FALSE (h->copyRegion (0, 1000, dest));
    // A range this wide would clamp to whatever is held, so a refusal means the rebuilt loop holds
    // no frames at all.
    EXPECT_FALSE (h->copyRegion (-100000, 100000, dest));
}

TEST (CopyRegionWithoutLoop, FindsNothing)
{
    QuillonProcessor processor;
    juce::AudioBuffer<float> dest;
    EXPECT_FALSE (processor.copyRegion (0, 100, dest));
}
