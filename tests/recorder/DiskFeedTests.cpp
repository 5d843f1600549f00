// What the processor's capture hands the recorder: exactly the stored frames, after the input
// mode, in time order, across the end of the loop and for blocks longer than the loop.
#include "RecorderTestSupport.h"
#include "support/ProcessorHarness.h"

using namespace quillon::test;

namespace
{
// Records `blocks` of signature audio through a processor into a scratch folder (32-bit float,
// so the comparison is exact) and returns the one segment file it leaves.
juce::File recordThroughProcessor (double rate, double seconds, int blockSize, int numFrames, int inputMode)
{
    const auto folder = makeScratchFolder ("feed");
    {
        ProcessorHarness h (rate, seconds);
        h->recorder.bitDepth = 32;
        h->recorder.setFolder (folder);
        h->inputMode = inputMode;
        h.captureSignature (numFrames, blockSize);
    } // destroying the processor finishes the file
    const auto files = segmentFiles (folder);
    return files.size() == 1 ? files[0] : juce::File();
}
} // namespace

TEST (DiskFeed, BlocksCrossingTheEndOfTheLoopReachTheRecorderWholeAndInOrder)
{
    // 1250-frame loop, 333-frame blocks: most wraps split a block into two runs.
    const auto file = recordThroughProcessor (1000.0, 1.25, 333, 5000, 0);
    ASSERT_NE (file, juce::File());
    expectSegment (file, 1000.0, 32, 5000, 0);
}

TEST (DiskFeed, ABlockLongerThanTheLoopIsRecordedFrameForFrame)
{
    // A rate of 0 leaves a one-frame loop (and the recorder at its default rate).
    const auto file = recordThroughProcessor (0.0, 30.0, 512, 1536, 0);
    ASSERT_NE (file, juce::File());
    expectSegment (file, 44100.0, 32, 1536, 0);
}

// Blocks of 400 frames, across peak blocks and the end of the loop; blocks of 25, nearly all stored in one stretch and
// fed once, some ending exactly at the end of the loop.
TEST (DiskFeed, TheRecorderGetsTheFramesAfterTheInputMode)
{
    struct Case
    {
        int blockSize, inputMode, channel;
    };
    for (const auto c : { Case { 400, 3, 1 }, Case { 25, 2, 0 }, Case { 25, 3, 1 } })
    {
        SCOPED_TRACE (testing::Message() << "blocks of " << c.blockSize << ", input mode " << c.inputMode);
        const auto file = recordThroughProcessor (1000.0, 1.25, c.blockSize, 2000, c.inputMode);
        ASSERT_NE (file, juce::File());
        const auto view = readWithJuce (file);
        ASSERT_TRUE (view.has_value());
        ASSERT_EQ (view->frames, 2000);
        for (int k = 0; k < 2000; ++k)
        {
            ASSERT_EQ (view->audio.getSample (0, k), signature (k, c.channel)) << k;
            ASSERT_EQ (view->audio.getSample (1, k), signature (k, c.channel)) << k;
        }
    }
}
