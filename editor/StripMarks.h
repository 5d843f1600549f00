#pragma once

#include "editor/Themes.h"

#include <juce_graphics/juce_graphics.h>

namespace quillon
{
// What the loop's strip and the history's draw alike over their waves, in a theme.

// The selection from pixel x1 to x2: a translucent band with a line at either end.
void drawSelectionBand (juce::Graphics& g, const Theme& theme, float x1, float x2, float height);

// The record line at pixel x with its shadow; dimmed while capture is paused.
void drawRecordLine (juce::Graphics& g, const Theme& theme, float x, float height, bool paused);

// The small status text in the top-right corner of a strip of the given size.
void drawCornerStatus (juce::Graphics& g, const Theme& theme, const juce::String& text, float width, float height);
} // namespace quillon
