#pragma once

#include <juce_core/juce_core.h>

#include <limits>

namespace quillon
{
// The whole milliseconds (counted down) that a span of frames lasts at a rate, for the audio
// thread, which asks for the same span at the same rate block after block: the last answer is
// kept, because the division costs more than the rest of the check it serves. Spans are never
// negative, so truncating is counting down.
class SpanMilliseconds
{
public:
    juce::int64 of (juce::int64 frames, double rate) noexcept
    {
        if (frames != lastFrames || ! (rate == lastRate))
        {
            lastFrames = frames;
            lastRate = rate;
            lastMs = (juce::int64) ((double) frames * 1000.0 / rate);
        }
        return lastMs;
    }

private:
    juce::int64 lastFrames = 0, lastMs = 0;
    double lastRate = std::numeric_limits<double>::quiet_NaN(); // equal to no rate: the first call divides
};
} // namespace quillon
