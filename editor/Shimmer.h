#pragma once

#include <juce_core/juce_core.h>

namespace quillon
{
// The highlight band that sweeps across the waveform: left to right in 2.4 s, then 1.6 s of
// rest, its strength rising and falling with a sine.
struct ShimmerBand
{
    bool visible = false;
    juce::uint8 alpha = 0;  // at the band's centre
    double centre = 0.0;    // x of the centre; the band enters at the left edge and leaves past the right
    double halfWidth = 0.0;
};

// The band at a millisecond clock reading on a strip `width` pixels wide.
ShimmerBand shimmerAt (double milliseconds, int width) noexcept;
} // namespace quillon
