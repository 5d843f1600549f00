// The waveform strip: the whole loop (or the zoomed part of it) drawn from the live capture
// storage on every frame, and the mapping between loop indices and pixel columns.
#include "editor/ColumnScan.h"
#include "editor/QuillonEditor.h"
#include "editor/Shimmer.h"
#include "editor/Themes.h"

#include <cmath>

namespace
{
juce::Colour withAlphaByte (juce::Colour colour, int alpha)
{
    // The cast picks JUCE's byte overload, where 128 is about half; the float overload takes 0 to
    // 1 instead.
    return colour.withAlpha ((juce::uint8) alpha);
}

// Beyond this the wave is clipped to its lane anyway; a finite bound keeps every point finite
// whatever gain a project holds.
constexpr float maxDisplayGain = 1.0e6f;
} // namespace

// Takes viewStart as it stands, which a change of zoom or loop can leave past the last valid left
// edge; paint() clamps it.
ViewMapping QuillonEditor::mappingFor (const quillon::LoopSnapshot& loop) const
{
    return { viewStart, ViewMapping::spanFor (loop.rate, processor.viewSeconds.load(), loop.length), loop.length,
             getWidth() };
}

// Takes a new snapshot on every call, so two calls in a row may describe different loops. Code
// that needs matching values keeps one mapping, as paint() does.
ViewMapping QuillonEditor::currentMapping() const
{
    return mappingFor (quillon::snapshotOf (processor));
}

double QuillonEditor::visibleSpan() const { return currentMapping().span; }
float QuillonEditor::sampleToX (double index) const { return currentMapping().sampleToX (index); }
int QuillonEditor::xToSample (double x) const { return currentMapping().xToSample (x); }
double QuillonEditor::clampViewStart (double v) const { return currentMapping().clampStart (v); }

// Draws from back to front, so the record line, preview line, border and status lie over the
// waves. After the scan it works from the column vectors and the local map alone.
void QuillonEditor::paint (juce::Graphics& g)
{
    const auto& theme = themeFor (processor.theme.load());
    g.fillAll (theme.background);

    const int width = getWidth();
    const auto w = (float) width;
    const auto h = (float) getHeight();

    // Sized before the storage lock is taken: a new width allocates, the same width never does.
    for (auto* column : { &columnTop, &columnBottom, &columnTop2, &columnBottom2 })
        column->resize ((size_t) juce::jmax (0, width));

    // Read once, so the scan and the lanes drawn later agree even if the mode changes during the
    // paint.
    const bool stereo = processor.visualMode.load() == 0;
    ViewMapping map;
    int filled = 0;
    juce::int64 recordIndex = 0;
    {
        // A host thread may rebuild the loop (prepareToPlay) while this runs: the storage is read
        // only while the access holds its lock, and nothing read here is used after it is released.
        const quillon::LoopAccess loop (processor);
        const int length = loop.snapshot().length;
        // Leaves the plain background, and keeps the two modulo operations by the length from
        // dividing by zero.
        if (length == 0)
            return;

        map = mappingFor (loop.snapshot());
        // The limit depends on the map's span and length, so the map comes first: 48000 frames
        // with 12000 in view hold the left edge to 36000 at most. Storing the result makes later
        // mappings start there too.
        viewStart = map.start = map.clampStart (viewStart);

        filled = scanColumns (loop.columns(), map, stereo,
                              { columnTop.data(), columnBottom.data(), columnTop2.data(), columnBottom2.data() });

        // Read again: the audio thread may have moved on by a block since the extent was taken.
        recordIndex = processor.writePosition.load() % length;
    }

    // A stereo strip 100 high gives two lanes of 50, with centre lines at 25 and 75.
    const float laneHeight = stereo ? h * 0.5f : h;

    g.setColour (withAlphaByte (theme.waveform, 31));
    g.fillRect (juce::Rectangle<float> (0.0f, laneHeight * 0.5f, w, 1.0f));
    if (stereo)
        g.fillRect (juce::Rectangle<float> (0.0f, laneHeight * 1.5f, w, 1.0f));

    // A negative start, or an end not past the start, draws nothing. In a zoomed view x1 and x2
    // may fall outside the strip, where the Graphics clip cuts them off.
    if (selectionStart >= 0 && selectionStart < selectionEnd)
    {
        const float x1 = map.sampleToX (selectionStart);
        const float x2 = map.sampleToX (selectionEnd);
        g.setColour (withAlphaByte (theme.accent, 41));
        g.fillRect (juce::Rectangle<float> (x1, 0.0f, x2 - x1, h));
        g.setColour (withAlphaByte (theme.accent, 128));
        g.fillRect (juce::Rectangle<float> (x1, 0.0f, 1.0f, h));
        g.fillRect (juce::Rectangle<float> (x2 - 1.0f, 0.0f, 1.0f, h));
    }

    drawLane (g, columnTop, columnBottom, 0.0f, laneHeight, filled);
    if (stereo)
        drawLane (g, columnTop2, columnBottom2, laneHeight, laneHeight, filled);

    const float xr = map.sampleToX ((double) recordIndex);
    const float shadow = isLight (theme) ? 0.126f : 0.385f;
    // Clear at both ends and darkest at the midpoint, which is the record position, so the shadow
    // fades out over 10 pixels either side.
    juce::ColourGradient shade (juce::Colours::transparentBlack, xr - 10.0f, 0.0f,
                                juce::Colours::transparentBlack, xr + 10.0f, 0.0f, false);
    shade.addColour (0.5, juce::Colours::black.withAlpha (shadow));
    g.setGradientFill (shade);
    g.fillRect (juce::Rectangle<float> (xr - 10.0f, 0.0f, 20.0f, h));

    // One read serves both the line's colour and the status text, so they can't disagree within a
    // frame.
    const bool paused = processor.paused.load();
    g.setColour (paused ? withAlphaByte (theme.waveform, 128) : theme.recordLine);
    g.fillRect (juce::Rectangle<float> (xr - 0.5f, 0.0f, 1.5f, h));

    const juce::int64 preview = processor.previewPosition.load();
    // A negative position means no preview line. Others wrap into the loop: 50000 in a loop of
    // 48000 lands on index 2000.
    if (preview >= 0)
    {
        g.setColour (withAlphaByte (theme.accent, 230));
        g.fillRect (juce::Rectangle<float> (map.sampleToX ((double) (preview % map.length)), 0.0f, 1.0f, h));
    }

    g.setColour (withAlphaByte (theme.waveform, 26));
    g.drawRect (juce::Rectangle<float> (0.0f, 0.0f, w, h), 1.0f);

    const bool muted = processor.muteOutput.load();
    if (paused || muted)
    {
        const juce::String status = paused && muted ? "PAUSED  MUTE" : paused ? "PAUSED"
                                                                              : "MUTE";
        g.setColour (withAlphaByte (theme.waveform, 153));
        g.setFont (juce::Font (10.0f));
        g.drawText (status, juce::Rectangle<float> (6.0f, 3.0f, juce::jmax (0.0f, w - 12.0f), juce::jmax (0.0f, h - 6.0f)),
                    juce::Justification::topRight, true);
    }
}

// Draws the first `count` columns as a translucent fill, the shimmer over it and the outlines on
// top. Both vectors must hold at least `count` values.
void QuillonEditor::drawLane (juce::Graphics& g, const std::vector<float>& tops, const std::vector<float>& bottoms,
                              float laneTop, float laneHeight, int count)
{
    // A single column gives no line to stroke and no area to fill.
    if (count < 2)
        return;

    const auto& theme = themeFor (processor.theme.load());
    const float gainDb = processor.displayGain.load();
    // Decibels to a factor: 20 dB gives 10. At -100 dB or below, and for a NaN, the factor is 0
    // and the wave lies flat on the centre.
    const float gain = gainDb > -100.0f ? juce::jmin (std::pow (10.0f, gainDb * 0.05f), maxDisplayGain) : 0.0f;

    const float centre = laneTop + laneHeight * 0.5f;
    // At unity gain a full-scale sample in a lane 100 high reaches 44 pixels from the centre,
    // leaving 6 to the edge.
    const float scale = laneHeight * 0.44f * gain;
    const float laneBottom = laneTop + laneHeight;
    // Clipped to the lane; a NaN (from NaN audio) lands on the edge.
    const auto upper = [&] (int i) { const float y = centre - scale * tops[(size_t) i]; return y > laneTop ? y : laneTop; };
    const auto lower = [&] (int i) { const float y = centre - scale * bottoms[(size_t) i]; return y < laneBottom ? y : laneBottom; };

    juce::Path fill, topOutline, bottomOutline;
    // A path point takes three floats and the fill has two points per column, so 100 columns need
    // 600 plus a little for the closing mark. The outlines have half as many points.
    fill.preallocateSpace (count * 6 + 8);
    topOutline.preallocateSpace (count * 3 + 4);
    bottomOutline.preallocateSpace (count * 3 + 4);

    // Points sit at pixel centres, hence the half.
    fill.startNewSubPath (0.5f, upper (0));
    topOutline.startNewSubPath (0.5f, upper (0));
    bottomOutline.startNewSubPath (0.5f, lower (0));
    for (int i = 1; i < count; ++i)
    {
        const float x = (float) i + 0.5f;
        fill.lineTo (x, upper (i));
        topOutline.lineTo (x, upper (i));
        bottomOutline.lineTo (x, lower (i));
    }
    // Returns from right to left along the lower edge, so that closing the path encloses the area
    // between the two edges.
    for (int i = count - 1; i >= 0; --i)
        fill.lineTo ((float) i + 0.5f, lower (i));
    fill.closeSubPath();

    g.setColour (withAlphaByte (theme.waveform, 89));
    g.fillPath (fill);

    // The sweep spans the whole strip, not just the filled columns, so its pace doesn't depend on
    // how much is recorded.
    const auto band = shimmerAt (juce::Time::getMillisecondCounterHiRes(), getWidth());
    if (band.visible)
    {
        const auto from = (float) (band.centre - band.halfWidth);
        const auto to = (float) (band.centre + band.halfWidth);
        juce::ColourGradient sheen (withAlphaByte (theme.waveform, 0), from, 0.0f,
                                    withAlphaByte (theme.waveform, 0), to, 0.0f, false);
        sheen.addColour (0.5, withAlphaByte (theme.waveform, band.alpha));

        // Restores the clip at the end of this block; without it the outlines below would be cut
        // to the band.
        const juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (juce::Rectangle<int>::leftTopRightBottom (juce::roundToInt (from), juce::roundToInt (laneTop),
                                                                      juce::roundToInt (to), juce::roundToInt (laneBottom)));
        g.setGradientFill (sheen);
        // Filling the same path again keeps the sheen on the wave and off the background.
        g.fillPath (fill);
    }

    // Stroked last, so the sheen doesn't tint the outlines.
    g.setColour (withAlphaByte (theme.waveform, 230));
    g.strokePath (topOutline, juce::PathStrokeType (1.0f));
    g.strokePath (bottomOutline, juce::PathStrokeType (1.0f));
}
