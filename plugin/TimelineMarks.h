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
    // playing or the host tells no position. Inline: nearly every block follows on from the one
    // before, and only one that starts a mark goes out of line.
    void note (juce::int64 frame, int numFrames, double sampleRate, juce::int64 clockMs, juce::int64 timelineSample) noexcept
    {
        if (! (sampleRate > 0.0) || numFrames <= 0)
            return;
        const auto firstFrameMs = clockMs - blockMs.of (numFrames, sampleRate);
        if (! followsOn (frame, sampleRate, firstFrameMs, timelineSample))
            addMark (frame, firstFrameMs, timelineSample);
        nextFrame = frame + numFrames;
    }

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

    // Audio thread: whether the block from `frame` on, with its first frame at firstFrameMs by the
    // clock, follows on from the last block noted: at the next frame, on the timeline and the
    // clock where the newest mark puts it.
    bool followsOn (juce::int64 frame, double sampleRate, juce::int64 firstFrameMs, juce::int64 timelineSample) noexcept
    {
        if (written.load (std::memory_order_relaxed) == 0 || frame != nextFrame) // only this thread writes it
            return false;
        const auto since = frame - lastFrame;
        return timelineSample == (lastTimeline >= 0 ? lastTimeline + since : -1) && clockFollows (since, sampleRate, firstFrameMs);
    }

    // Audio thread: whether a block `since` frames after the newest mark, with its first frame at
    // firstFrameMs by the clock, is within clockToleranceMs of the time the mark gives it. The
    // drift from the time the frames since the mark give, first by a product with the rate's
    // reciprocal instead of the quotient, which costs a division every block. For any span a
    // block can reach the product is within a few units in the last place of the quotient, so the
    // whole milliseconds of the two differ by one at most, and only a drift within one of the
    // tolerance needs the quotient itself.
    bool clockFollows (juce::int64 since, double sampleRate, juce::int64 firstFrameMs) noexcept
    {
        if (! (sampleRate == reciprocalOf))
        {
            reciprocalOf = sampleRate;
            reciprocal = 1.0 / sampleRate;
        }
        const auto rough = (double) since * 1000.0 * reciprocal;
        const auto roughDrift = driftFrom (firstFrameMs, (juce::int64) rough); // spans are never negative: truncation counts down
        if (roughDrift < clockToleranceMs)
            return true;
        if (roughDrift > clockToleranceMs + 1)
            return false;
        return clockFollowsExactly (since, sampleRate, firstFrameMs);
    }
    // How far a first frame at firstFrameMs is from the time spanMs after the newest mark.
    juce::int64 driftFrom (juce::int64 firstFrameMs, juce::int64 spanMs) const noexcept
    {
        const auto drift = firstFrameMs - (lastClockMs + spanMs);
        return drift < 0 ? -drift : drift;
    }
    // clockFollows with the quotient itself, for a drift within a millisecond of the tolerance.
    bool clockFollowsExactly (juce::int64 since, double sampleRate, juce::int64 firstFrameMs) const noexcept;
    // Audio thread: notes a mark, the newest, for the block from `frame` on.
    void addMark (juce::int64 frame, juce::int64 firstFrameMs, juce::int64 timelineSample) noexcept;
};
} // namespace quillon
