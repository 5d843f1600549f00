#pragma once

namespace quillon
{
// Between loop indices and pixel columns of the strip: `span` loop frames across `width` pixels,
// loop index `start` at the left edge, in a loop of `length` frames.
struct ViewMapping
{
    double start = 0.0;
    double span = 0.0;
    int length = 0;
    int width = 0;

    // Frames across the strip for a zoom of viewSeconds: the whole loop when that is not a
    // positive span shorter than the loop (0 seconds means "whole loop").
    static double spanFor (double sampleRate, double viewSeconds, int length) noexcept;

    float sampleToX (double index) const noexcept;

    // The loop index under pixel x, truncated toward zero; 0 to length inclusive.
    int xToSample (double x) const noexcept;

    // A left edge that keeps the visible span inside the loop.
    double clampStart (double v) const noexcept;
};
} // namespace quillon
