// The moments the audio thread notes per block: each captured frame's clock time and, while the
// transport plays, its position on the host's timeline, through starts, stops, jumps, pauses,
// a drifting clock and a rebuilt loop.
#include "plugin/TimelineMarks.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
constexpr double hostRate = 48000.0;
constexpr int blockFrames = 480; // 10 ms

// What a host does in one stretch of blocks: the timeline position of the stretch's first frame
// (-1: stopped), and the clock's step per block and jump before the stretch, in ms.
struct Stretch
{
    const char* what;
    int blocks;
    juce::int64 timelineStart;
    double msPerBlock = 10.0;
    juce::int64 clockJumpMs = 0;
};

struct Expected
{
    juce::int64 frame, clockMs, timeline;
};
} // namespace

TEST (TimelineMarks, GiveEveryCapturedFrameItsClockTimeAndTimelinePosition)
{
    const Stretch stretches[] = {
        { "stopped", 100, -1 },
        { "playing from bar 9", 100, 1000000 },
        { "a cycle jumps back", 50, 500000 },
        { "the clock runs 1% fast", 150, 524000, 10.1 },
        { "stopped again", 50, -1 },
        { "paused for five seconds", 50, -1, 10.0, 5000 },
        { "playing after the pause", 50, 7 },
    };

    quillon::TimelineMarks marks;
    std::vector<Expected> expected;
    juce::int64 frame = 0;
    double clock = 1.7e12; // ms: the clock time of the next block's first frame
    for (const auto& s : stretches)
    {
        clock += (double) s.clockJumpMs;
        for (int b = 0; b < s.blocks; ++b, frame += blockFrames)
        {
            const auto timeline = s.timelineStart < 0 ? -1 : s.timelineStart + b * blockFrames;
            // The block arrives once its frames have been heard.
            marks.note (frame, blockFrames, hostRate, (juce::int64) (clock + 10.0), timeline);
            expected.push_back ({ frame, (juce::int64) clock, timeline });
            expected.push_back ({ frame + 123, (juce::int64) clock + 2, timeline < 0 ? -1 : timeline + 123 });
            clock += s.msPerBlock;
        }
    }

    for (const auto& e : expected)
    {
        const auto moment = marks.momentOf (e.frame, hostRate);
        ASSERT_TRUE (moment.has_value()) << e.frame;
        // Within the tolerance of the clock, exact on the timeline.
        EXPECT_NEAR ((double) moment->clockMs, (double) e.clockMs, (double) quillon::TimelineMarks::clockToleranceMs + 1.0)
            << "frame " << e.frame;
        EXPECT_EQ (moment->timelineSample.value_or (-1), e.timeline) << "frame " << e.frame;
    }
    // Where the clock kept time, it is exact to the millisecond.
    EXPECT_EQ (marks.momentOf (50 * blockFrames, hostRate)->clockMs, (juce::int64) 1.7e12 + 500);
    EXPECT_FALSE (marks.momentOf (-1, hostRate).has_value()) << "before the first frame";
}

TEST (TimelineMarks, ARebuiltLoopCountsAfreshAndMarksBeyondTheCapacityAreForgotten)
{
    quillon::TimelineMarks marks;
    for (int b = 0; b < 10; ++b)
        marks.note (b * blockFrames, blockFrames, hostRate, 1000 + (b + 1) * 10, 5000 + b * blockFrames);

    // The loop is rebuilt: frames count from 0 again, the transport stopped.
    marks.note (0, blockFrames, hostRate, 90010, -1);
    auto moment = marks.momentOf (100, hostRate);
    ASSERT_TRUE (moment.has_value());
    EXPECT_EQ (moment->clockMs, 90000 + 2);
    EXPECT_FALSE (moment->timelineSample.has_value());

    // A host that jumps at every block fills the marks: the oldest go.
    const int blocks = quillon::TimelineMarks::capacity + 10;
    for (int b = 1; b < blocks; ++b)
        marks.note (b * blockFrames, blockFrames, hostRate, 90010 + b * 10, (juce::int64) b * 1000000);
    EXPECT_FALSE (marks.momentOf (5 * blockFrames, hostRate).has_value());
    moment = marks.momentOf ((blocks - 1) * blockFrames + 1, hostRate);
    ASSERT_TRUE (moment.has_value());
    EXPECT_EQ (moment->timelineSample.value_or (-1), (juce::int64) (blocks - 1) * 1000000 + 1);
}
