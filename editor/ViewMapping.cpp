/*
 * Converts between loop indices and pixels on one linear scale, span over width, so both
 * directions agree up to rounding and truncation.
 */
#include "editor/ViewMapping.h"

#include <algorithm>

namespace quillon
{
double ViewMapping::spanFor (double sampleRate, double viewSeconds, int length) noexcept
{
    const double frames = sampleRate * viewSeconds;
    // Negated tests send a NaN to the whole loop too.
    if (! (frames > 0.0) || ! (frames < (double) length))
        return (double) length;
    return frames;
}

float ViewMapping::sampleToX (double index) const noexcept
{
    if (! (span > 0.0))
        return 0.0f;
    return (float) ((index - start) / span * (double) width);
}

int ViewMapping::xToSample (double x) const noexcept
{
    if (length <= 0)
        return 0;
    const double index = width > 0 ? x * span / (double) width + start : start;
    // Compared in double before the conversion, so no value (NaN, huge) is converted out of range.
    if (! (index > 0.0))
        return 0;
    return index >= (double) length ? length : (int) index;
}

double ViewMapping::clampStart (double v) const noexcept
{
    if (! (v > 0.0))
        return 0.0;
    // With the whole loop in view the limit is 0, so the view can't scroll.
    return std::min (v, std::max (0.0, (double) length - span));
}
} // namespace quillon
