#pragma once

#include <juce_graphics/juce_graphics.h>

namespace quillon
{
// Sets each pixel of `area` in `target` (RGB or ARGB) that `coverage` (single channel) covers to
// the one of `base` (the same size and format, or `target` itself) blended towards the colour its
// column holds in `colours` (one ARGB row) by the coverage there, as the software renderer fills
// a shape of that coverage with those colours: a whole pixel blends fully, an edge pixel by its
// level. Pixels without coverage are left as they are. `area` lies inside all the images.
void blendThroughCoverage (juce::Image& target, const juce::Image& base, const juce::Image& colours,
                           const juce::Image& coverage, juce::Rectangle<int> area);

// Copies `area` of `source` into the same place of `target`, both of the same size and format.
void copyArea (const juce::Image& source, juce::Image& target, juce::Rectangle<int> area);
} // namespace quillon
