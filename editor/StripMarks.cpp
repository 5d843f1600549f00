/*
 * Draws the selection, the record line and the corner text straight into the caller's Graphics, in
 * strip pixels, keeping nothing between calls. The functions leave their last colour or gradient
 * set, so a caller sets its own before drawing on. Later calls cover earlier ones, so their order
 * decides what stays visible.
 */
#include "editor/StripMarks.h"

namespace quillon
{
namespace
{
juce::Colour withAlphaByte (juce::Colour colour, int alpha)
{
    return colour.withAlpha ((juce::uint8) alpha);
}
} // namespace

void drawSelectionBand (juce::Graphics& g, const Theme& theme, float x1, float x2, float height)
{
    g.setColour (withAlphaByte (theme.accent, 41));
    g.fillRect (juce::Rectangle<float> (x1, 0.0f, x2 - x1, height));
    g.setColour (withAlphaByte (theme.accent, 128));
    g.fillRect (juce::Rectangle<float> (x1, 0.0f, 1.0f, height));
    // Starts a pixel before x2, so the line stays inside the band.
    g.fillRect (juce::Rectangle<float> (x2 - 1.0f, 0.0f, 1.0f, height));
}

void drawRecordLine (juce::Graphics& g, const Theme& theme, float x, float height, bool paused)
{
    const float shadow = isLight (theme) ? 0.126f : 0.385f;
    juce::ColourGradient shade (juce::Colours::transparentBlack, x - 10.0f, 0.0f,
                                juce::Colours::transparentBlack, x + 10.0f, 0.0f, false);
    shade.addColour (0.5, juce::Colours::black.withAlpha (shadow));
    g.setGradientFill (shade);
    g.fillRect (juce::Rectangle<float> (x - 10.0f, 0.0f, 20.0f, height));

    g.setColour (paused ? withAlphaByte (theme.waveform, 128) : theme.recordLine);
    g.fillRect (juce::Rectangle<float> (x - 0.5f, 0.0f, 1.5f, height));
}

void drawCornerStatus (juce::Graphics& g, const Theme& theme, const juce::String& text, float width, float height)
{
    g.setColour (withAlphaByte (theme.waveform, 153));
    g.setFont (juce::Font (10.0f));
    // A strip narrower than 12 or lower than 6 pixels gets an empty text box, not a negative one.
    g.drawText (text, juce::Rectangle<float> (6.0f, 3.0f, juce::jmax (0.0f, width - 12.0f), juce::jmax (0.0f, height - 6.0f)),
                juce::Justification::topRight, true);
}
} // namespace quillon
