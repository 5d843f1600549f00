#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

namespace quillon
{
// One colour scheme of the waveform strip. The strip draws translucent variants of these opaque
// colours by replacing their alpha.
struct Theme
{
    const char* name;
    juce::Colour background; // also tells light themes from dark ones
    juce::Colour waveform;   // the wave, centre lines, border, status text, paused record line
    juce::Colour accent;     // selection and preview line
    juce::Colour recordLine; // record line while capturing
};

// In menu order; the `theme` setting stores an index into it.
extern const std::array<Theme, 10> themeTable;

// The theme for a stored index, which may be anything a project file held: indices below the
// table give the first row, indices past it the last.
const Theme& themeFor (int index) noexcept;

// Light backgrounds get a weaker record-line shadow.
bool isLight (const Theme& theme) noexcept;
} // namespace quillon
