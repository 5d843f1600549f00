#pragma once

#include <juce_core/juce_core.h>

namespace quillon
{
// Between clock times (ms since 1970, UTC, as juce::Time keeps them) and pixel columns of the
// history strip: `spanMs` across `width` pixels, `startMs` at the left edge.
struct HistoryMapping
{
    double startMs = 0.0;
    double spanMs = 0.0;
    int width = 0;

    float msToX (double ms) const noexcept;
    double xToMs (double x) const noexcept;

    // The mapping that shows `spanMs` (0 or more than the timeline: all of it) of the timeline
    // [firstMs, nowMs] with its left edge at `wantedStartMs`, held inside the timeline, or at the
    // right end when `followNow` is set.
    static HistoryMapping within (double firstMs, double nowMs, double spanMs, double wantedStartMs, bool followNow,
                                  int width) noexcept;
};

// The clock-time step between labelled ticks for a mapping: the shortest of 1 s, 2 s, 5 s, 10 s,
// 15 s, 30 s, 1, 2, 5, 10, 15, 30 min, 1, 2, 3, 6, 12 h that leaves `minPixels` between ticks.
double tickStepMs (const HistoryMapping& map, float minPixels) noexcept;
} // namespace quillon
