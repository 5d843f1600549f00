/*
 * Converts linearly between clock times and pixels, places the visible window on the timeline and
 * picks a tick spacing for it. Empty spans and widths are handled before any division.
 */
#include "editor/HistoryMapping.h"

#include <array>
#include <cmath>

namespace quillon
{
float HistoryMapping::msToX (double ms) const noexcept
{
    // Written as a negation so that a NaN span is caught as well as zero or a negative one.
    if (! (spanMs > 0.0))
        return 0.0f;
    return (float) ((ms - startMs) / spanMs * (double) width);
}

double HistoryMapping::xToMs (double x) const noexcept
{
    return width > 0 ? startMs + x * spanMs / (double) width : startMs;
}

HistoryMapping HistoryMapping::within (double firstMs, double nowMs, double spanMs, double wantedStartMs,
                                       bool followNow, int width) noexcept
{
    // A timeline of at least a second, so an empty or brand-new folder still maps.
    const double whole = juce::jmax (1000.0, nowMs - firstMs);
    const double first = nowMs - whole;
    const double span = spanMs > 0.0 && spanMs < whole ? spanMs : whole;
    const double latest = nowMs - span;
    // With a timeline from 0 to 10000 ms and a 4000 ms span, latest is 6000: a wanted start of
    // 7000 gives 6000, and -500 gives 0.
    const double start = followNow || ! (wantedStartMs < latest) ? latest : juce::jmax (first, wantedStartMs);
    return { start, span, width };
}

double tickStepMs (const HistoryMapping& map, float minPixels) noexcept
{
    constexpr double second = 1000.0, minute = 60.0 * second, hour = 60.0 * minute;
    constexpr std::array<double, 17> steps { 1 * second, 2 * second, 5 * second, 10 * second, 15 * second,
                                             30 * second, 1 * minute, 2 * minute, 5 * minute, 10 * minute,
                                             15 * minute, 30 * minute, 1 * hour, 2 * hour, 3 * hour,
                                             6 * hour, 12 * hour };
    // For example, 600 pixels over 60 s give 0.01 pixels per ms, so 80 pixels need 8000 ms and the
    // 10 s step is chosen.
    const double pixelsPerMs = map.spanMs > 0.0 ? (double) map.width / map.spanMs : 0.0;
    for (const double step : steps)
        if (step * pixelsPerMs >= (double) minPixels)
            return step;
    return steps.back();
}
} // namespace quillon
