// A process recording into segment files is killed outright in the middle of a segment: what it
// leaves must be valid WAV files that hold everything pushed except at most the last second.
#include "RecorderTestSupport.h"

#include <random>

using namespace quillon::test;

TEST (Crash, SigkillMidSegmentLeavesFilesHoldingAllButTheLastSecond)
{
    constexpr juce::int64 rate = 48000, segment = 30 * rate;
    const auto folder = makeScratchFolder ("crash");

    juce::ChildProcess child;
    ASSERT_TRUE (child.start (juce::StringArray { QUILLON_CRASH_CHILD, folder.getFullPathName() },
                              juce::ChildProcess::wantStdOut));

    // Kill at a random point 1.5 to 2.5 seconds into the real-time part, in the second segment.
    std::mt19937 random (std::random_device {}());
    const auto killAt = 31 * rate + (juce::int64) std::uniform_int_distribution<int> (72000, 120000) (random);
    juce::int64 pushed = 0;
    while (pushed < killAt)
    {
        juce::int64 report = 0;
        ASSERT_EQ (child.readProcessOutput (&report, sizeof (report)), (int) sizeof (report)) << "the child stopped early";
        pushed = report;
    }
    ASSERT_TRUE (child.kill());
    child.waitForProcessToFinish (10000);

    const auto files = segmentFiles (folder);
    ASSERT_EQ (files.size(), 2);
    expectSegment (files[0], 48000.0, 24, segment, 0);

    const auto soxView = readWithSox (files[1]);
    const auto juceView = readWithJuce (files[1]);
    ASSERT_TRUE (soxView.has_value()) << "sox cannot read the file cut short";
    ASSERT_TRUE (juceView.has_value());
    EXPECT_EQ (soxView->frames, juceView->frames);
    EXPECT_EQ (soxView->audio.getNumSamples(), soxView->frames);
    EXPECT_GE (segment + soxView->frames, pushed - rate) << "more than the last second is missing";
    EXPECT_TRUE (holdsSignature (*soxView, segment));
    EXPECT_TRUE (holdsSignature (*juceView, segment));
}
