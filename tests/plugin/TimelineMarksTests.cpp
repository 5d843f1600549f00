// The moments the audio thread notes per block: each captured frame's clock time and, while the
// transport plays, its position on the host's timeline, through starts, stops, jumps, pauses,
// a drifting clock and a rebuilt loop.
#include "plugin/TimelineMarks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <tuple>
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

TEST (TimelineMarks, ABlockStartsAMarkOnlyWhenItsClockDriftsBeyondTheTolerance)
{
    const auto tolerance = quillon::TimelineMarks::clockToleranceMs;
    struct Case
    {
        double rate;
        int frames, blocksInTime;
        juce::int64 driftMs;
    };
    std::vector<Case> cases;
    for (const auto& [rate, frames, blocks] : { std::tuple { 44100.0, 441, 7 }, std::tuple { 48000.0, 333, 100003 },
                                                std::tuple { 96000.0, 4097, 31 }, std::tuple { 44100.0, 32, 1000001 } })
        for (const auto drift : { -tolerance - 1, -tolerance, tolerance, tolerance + 1 })
            cases.push_back ({ rate, frames, blocks, drift });

    const auto framesMs = [] (juce::int64 frames, double rate) {
        return (juce::int64) std::floor ((double) frames * 1000.0 / rate);
    };
    for (const auto& c : cases)
    {
        // Blocks arriving in time after the first, which marks frame 0 at startMs; then one whose
        // first frame is driftMs off the time that mark gives it.
        quillon::TimelineMarks marks;
        const juce::int64 startMs = 1'700'000'000'000;
        const auto arrival = [&] (juce::int64 firstFrameMs) { return firstFrameMs + framesMs (c.frames, c.rate); };
        juce::int64 frame = 0;
        for (; frame < (juce::int64) c.blocksInTime * c.frames; frame += c.frames)
            marks.note (frame, c.frames, c.rate, arrival (startMs + framesMs (frame, c.rate)), -1);
        const auto inTimeMs = startMs + framesMs (frame, c.rate);
        marks.note (frame, c.frames, c.rate, arrival (inTimeMs + c.driftMs), -1);

        const auto moment = marks.momentOf (frame, c.rate);
        ASSERT_TRUE (moment.has_value());
        const bool newMark = std::abs (c.driftMs) > tolerance;
        EXPECT_EQ (moment->clockMs, inTimeMs + (newMark ? c.driftMs : 0))
            << c.rate << " Hz, " << c.frames << "-frame blocks, " << c.blocksInTime << " in time, drift " << c.driftMs << " ms";
    }
}
