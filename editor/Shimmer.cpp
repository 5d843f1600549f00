/*
 * Works out the shimmer band from a clock reading and a width alone, with no state kept between
 * calls.
 */
#include "editor/Shimmer.h"

#include <cmath>

namespace quillon
{
ShimmerBand shimmerAt (double milliseconds, int width) noexcept
{
    constexpr double cycleMs = 4000.0, sweepMs = 2400.0;
    const double t = std::fmod (milliseconds, cycleMs);
    ShimmerBand band;
    // Written negated so that a NaN reading hides the band too.
    if (! (t >= 0.0 && t < sweepMs))
        return band;

    const double progress = t / sweepMs;
    const double strength = std::sin (progress * juce::MathConstants<double>::pi) * 0.22;
    band.visible = true;
    band.alpha = strength <= 0.0 ? 0 : strength >= 1.0 ? 255
                                                       : (juce::uint8) juce::roundToInt (strength * 255.0);
    band.halfWidth = width * 0.18;
    // At width 100 the centre runs from -18 towards 118.
    band.centre = (2.0 * band.halfWidth + width) * progress - band.halfWidth;
    return band;
}
} // namespace quillon
