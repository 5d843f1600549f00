#include "plugin/TimelineMarks.h"

#include <cstdlib>

namespace quillon
{
namespace
{
juce::int64 framesToMs (juce::int64 frames, double sampleRate) noexcept
{
    // Counted down to whole milliseconds, inline: std::floor is a library call here.
    const double ms = (double) frames * 1000.0 / sampleRate;
    const auto whole = (juce::int64) ms;
    return whole > ms ? whole - 1 : whole;
}
} // namespace

void TimelineMarks::note (juce::int64 frame, int numFrames, double sampleRate, juce::int64 clockMs,
                          juce::int64 timelineSample) noexcept
{
    if (! (sampleRate > 0.0) || numFrames <= 0)
        return;
    const auto firstFrameMs = clockMs - blockMs.of (numFrames, sampleRate);
    const auto count = written.load (std::memory_order_relaxed); // only this thread writes it

    bool follows = count > 0 && frame == nextFrame;
    if (follows)
    {
        const auto since = frame - lastFrame;
        follows = timelineSample == (lastTimeline >= 0 ? lastTimeline + since : -1) && clockFollows (since, sampleRate, firstFrameMs);
    }
    nextFrame = frame + numFrames;
    if (follows)
        return;

    lastFrame = frame;
    lastClockMs = firstFrameMs;
    lastTimeline = timelineSample;
    auto& mark = marks[(size_t) (count % capacity)];
    begun.store (count + 1, std::memory_order_relaxed);
    std::atomic_thread_fence (std::memory_order_release);
    mark.frame.store (frame, std::memory_order_relaxed);
    mark.clockMs.store (firstFrameMs, std::memory_order_relaxed);
    mark.timeline.store (timelineSample, std::memory_order_relaxed);
    written.store (count + 1, std::memory_order_release);
}

bool TimelineMarks::clockFollows (juce::int64 since, double sampleRate, juce::int64 firstFrameMs) noexcept
{
    // The drift from the time the frames since the mark give, first by a product with the rate's
    // reciprocal instead of the quotient, which costs a division every block. For any span a
    // block can reach the product is within a few units in the last place of the quotient, so the
    // whole milliseconds of the two differ by one at most, and only a drift within one of the
    // tolerance needs the quotient itself.
    if (! (sampleRate == reciprocalOf))
    {
        reciprocalOf = sampleRate;
        reciprocal = 1.0 / sampleRate;
    }
    const auto drift = [&] (juce::int64 spanMs) { return std::abs (firstFrameMs - (lastClockMs + spanMs)); };
    const auto rough = (double) since * 1000.0 * reciprocal;
    const auto roughDrift = drift ((juce::int64) rough); // spans are never negative: truncation counts down
    if (roughDrift < clockToleranceMs)
        return true;
    if (roughDrift > clockToleranceMs + 1)
        return false;
    return drift (framesToMs (since, sampleRate)) <= clockToleranceMs;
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
