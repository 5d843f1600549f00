#pragma once

#include "recorder/SpanMilliseconds.h"

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>
#include <optional>

namespace quillon
{
// When each captured frame was heard, by the clock and on the host's timeline: the audio thread
// notes every captured block against the absolute frame it starts at, and keeps a mark only where
// the blocks stop following on from the last one (a rebuilt loop, a pause, the transport started,
// stopped or moved, the clock drifting off). A clip is stamped with the moment of its first frame.
class TimelineMarks
{
public:
    // Audio thread, wait-free: the block of numFrames frames from absolute frame `frame` on was
    // captured, by the clock at clockMs (when the block arrived, after its frames), with the host's
    // timeline at sample timelineSample at its first frame, or -1 where the transport is not
    // playing or the host tells no position.
    void note (juce::int64 frame, int numFrames, double sampleRate, juce::int64 clockMs, juce::int64 timelineSample) noexcept;

    struct Moment
    {
        juce::int64 clockMs = 0;
        std::optional<juce::int64> timelineSample; // where the transport was playing
    };
    // Any thread: the moment of absolute frame `frame` of the current loop; nothing when no mark
    // up to it is held any more (more than `capacity` marks were noted since).
    std::optional<Moment> momentOf (juce::int64 frame, double sampleRate) const noexcept;

    static constexpr int capacity = 1024;
    // A block whose clock time is this far from the time the frames before it give starts a mark.
    static constexpr juce::int64 clockToleranceMs = 200;

private:
    struct Mark
    {
        std::atomic<juce::int64> frame { 0 }, clockMs { 0 }, timeline { -1 };
    };
    std::array<Mark, capacity> marks;
    // Marks whose writing has begun, and those written: a reader whose slot was taken for a newer
    // mark while it read sees it in `begun`.
    std::atomic<juce::uint64> begun { 0 }, written { 0 };

    // The audio thread's own copy of the newest mark, and the frame after the last block noted.
    juce::int64 lastFrame = 0, lastClockMs = 0, lastTimeline = -1, nextFrame = -1;
    // Audio thread: how long a block lasts, kept from block to block.
    quillon::SpanMilliseconds blockMs;
    // Audio thread: the reciprocal of the rate reciprocalOf, for the drift check.
    double reciprocal = 0.0, reciprocalOf = 0.0;
    // Audio thread: whether a block `since` frames after the newest mark, with its first frame at
    // firstFrameMs by the clock, is within clockToleranceMs of the time the mark gives it.
    bool clockFollows (juce::int64 since, double sampleRate, juce::int64 firstFrameMs) noexcept;
};
} // namespace quillon
