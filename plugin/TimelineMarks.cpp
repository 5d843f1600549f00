/*
 * Appends marks to a ring from the audio thread and lets other threads look moments up in it
 * without a lock. Two counters guard the slots: addMark raises `begun` before it changes a slot
 * and `written` after, so momentOf can tell when a slot was reused while it read. A moment is the
 * newest fitting mark plus the frames since it.
 */
#include "plugin/TimelineMarks.h"

namespace quillon
{
namespace
{
juce::int64 framesToMs (juce::int64 frames, double sampleRate) noexcept
{
    // Counted down to whole milliseconds, inline: std::floor is a library call here.
    const double ms = (double) frames * 1000.0 / sampleRate;
    const auto whole = (juce::int64) ms;
    // The cast rounds toward zero, so a negative fraction lands one too high: -1 frame at 48000 Hz
    // is about -0.02 ms, cast to 0, returned as -1.
    return whole > ms ? whole - 1 : whole;
}
} // namespace

void TimelineMarks::addMark (juce::int64 frame, juce::int64 firstFrameMs, juce::int64 timelineSample) noexcept
{
    const auto count = written.load (std::memory_order_relaxed); // only this thread writes it
    lastFrame = frame;
    lastClockMs = firstFrameMs;
    lastTimeline = timelineSample;
    auto& mark = marks[(size_t) (count % capacity)];
    begun.store (count + 1, std::memory_order_relaxed);
    // A reader that sees a field stored below also sees the raised `begun`, once past its own
    // acquire fence.
    std::atomic_thread_fence (std::memory_order_release);
    mark.frame.store (frame, std::memory_order_relaxed);
    mark.clockMs.store (firstFrameMs, std::memory_order_relaxed);
    mark.timeline.store (timelineSample, std::memory_order_relaxed);
    written.store (count + 1, std::memory_order_release);
}

bool TimelineMarks::clockFollowsExactly (juce::int64 since, double sampleRate, juce::int64 firstFrameMs) const noexcept
{
    return driftFrom (firstFrameMs, framesToMs (since, sampleRate)) <= clockToleranceMs;
}

std::optional<TimelineMarks::Moment> TimelineMarks::momentOf (juce::int64 frame, double sampleRate) const noexcept
{
    if (! (sampleRate > 0.0))
        return std::nullopt;
    const auto count = written.load (std::memory_order_acquire);
    // Newest first: the first mark at or before the frame is the one its block follows on from.
    for (auto index = count; index > 0 && count - index < (juce::uint64) capacity; --index)
    {
        const auto& mark = marks[(size_t) ((index - 1) % capacity)];
        const auto markFrame = mark.frame.load (std::memory_order_relaxed);
        const auto markMs = mark.clockMs.load (std::memory_order_relaxed);
        const auto markTimeline = mark.timeline.load (std::memory_order_relaxed);
        std::atomic_thread_fence (std::memory_order_acquire);
        // Mark 0 shares its slot with mark 1024: with `begun` at 1024 it is intact, at 1025 its
        // slot is being rewritten.
        if (begun.load (std::memory_order_relaxed) - (index - 1) > (juce::uint64) capacity)
            return std::nullopt; // overwritten while read: everything older is gone too
        if (markFrame > frame)
            continue;

        Moment moment;
        moment.clockMs = markMs + framesToMs (frame - markFrame, sampleRate);
        if (markTimeline >= 0)
            moment.timelineSample = markTimeline + (frame - markFrame);
        return moment;
    }
    return std::nullopt;
}
} // namespace quillon
