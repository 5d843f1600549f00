#pragma once

#include <juce_graphics/juce_graphics.h>

namespace quillon
{
// Blends each pixel of `area` in `target` (RGB or ARGB) towards the colour its column holds in
// `colours` (one ARGB row) by the coverage (single channel) at that pixel, as the software renderer
// fills a shape of that coverage with those colours: a whole pixel blends fully, an edge pixel by
// its level. `area` lies inside all three images.
void blendThroughCoverage (juce::Image& target, const juce::Image& colours, const juce::Image& coverage,
                           juce::Rectangle<int> area);

// Copies `area` of `source` into the same place of `target`, both of the same size and format.
void copyArea (const juce::Image& source, juce::Image& target, juce::Rectangle<int> area);
} // namespace quillon
