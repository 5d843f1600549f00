// The waveform strip: the whole loop (or the zoomed part of it) drawn from the live capture
// storage on every frame, and the mapping between loop indices and pixel columns.
#include "editor/ColumnScan.h"
#include "editor/KeptColumns.h"
#include "editor/QuillonEditor.h"
#include "editor/SheenBlend.h"
#include "editor/Shimmer.h"
#include "editor/StripMarks.h"
#include "editor/Themes.h"

#include <array>
#include <cmath>
#include <optional>

namespace quillon
{
namespace
{
juce::Colour withAlphaByte (juce::Colour colour, int alpha)
{
    return colour.withAlpha ((juce::uint8) alpha);
}

// Beyond this the wave is clipped to its lane anyway; a finite bound keeps every point finite
// whatever gain a project holds.
constexpr float maxDisplayGain = 1.0e6f;
} // namespace

ViewMapping QuillonEditor::mappingFor (const quillon::LoopSnapshot& loop) const
{
    return { viewStart, ViewMapping::spanFor (loop.rate, processor.viewSeconds.load(), loop.length), loop.length,
             getWidth() };
}

ViewMapping QuillonEditor::currentMapping() const
{
    return mappingFor (quillon::snapshotOf (processor.loop));
}

QuillonEditor::StripFrame QuillonEditor::refreshStrip (bool takeNewAudio)
{
    const int width = getWidth(), height = getHeight();

    // Sized before the storage lock is taken: a new width allocates, the same width never does.
    for (auto* column : { &columnTop, &columnBottom, &columnTop2, &columnBottom2 })
        column->resize ((size_t) juce::jmax (0, width));

    StripFrame frame;
    const bool stereo = processor.visualMode.load() == 0;
    const ColumnBuffers buffers { columnTop.data(), columnBottom.data(), columnTop2.data(), columnBottom2.data() };
    {
        // A host thread may rebuild the loop (prepareToPlay) while this runs: the storage is read
        // only while the access holds its lock, and nothing read here is used after it is released.
        const quillon::LoopAccess loop (processor.loop);
        const int length = loop.snapshot().length;
        if (length == 0)
        {
            strip.valid = false;
            return frame;
        }

        auto& map = frame.map;
        map = mappingFor (loop.snapshot());
        viewStart = map.start = map.clampStart (viewStart);

        const StripLayout layout { width, height, stereo, processor.theme.load(), processor.displayGain.load(),
                                   map, loop.snapshot().build, selectionStart, selectionEnd };
        const juce::int64 written = loop.snapshot().written;
        const auto source = loop.columns();

        // Only the frames written since the last frame can have changed a column, unless what the
        // picture depends on changed or the line went round the whole loop meanwhile.
        const bool redrawAll = ! strip.valid || ! layout.sameAs (strip.layout) || written < strip.scannedTo
            || written - strip.scannedTo >= length;
        if (redrawAll)
        {
            frame.filled = scanColumns (source, map, stereo, buffers);
            frame.changed = { 0, width };
        }
        else if (takeNewAudio && written > strip.scannedTo)
        {
            const auto from = (int) (strip.scannedTo % length);
            const auto to = (int) (written % length);
            const auto touched = [&] (int first, int end) {
                const auto columns = columnsTouchedBy (map, first, end);
                if (! columns.isEmpty())
                {
                    scanColumns (source, map, stereo, buffers, columns.getStart(), columns.getEnd());
                    frame.changed = frame.changed.isEmpty() ? columns : frame.changed.getUnionWith (columns);
                }
            };
            if (from < to || to == 0)
                touched (from, to == 0 ? length : to);
            else
            {
                touched (from, length);
                touched (0, to);
            }
            frame.filled = filledColumns (map, source.extent);
        }
        else
            frame.filled = strip.filled;

        strip.layout = layout;
        if (redrawAll || takeNewAudio)
        {
            strip.scannedTo = written;
            // Read again: the audio thread may have moved on by a block since the extent was taken.
            strip.recordIndex = loop.writtenNow() % length;
        }
        frame.recordIndex = strip.recordIndex;
    }
    frame.hasLoop = true;

    // A changed column redraws its neighbours as far as its outline reaches; so does the old and
    // the new end of the wave.
    if (frame.filled != strip.filled && ! frame.changed.isEmpty())
        frame.changed = frame.changed.getUnionWith ({ juce::jmin (frame.filled, strip.filled) - 1,
                                                      juce::jmax (frame.filled, strip.filled) + 1 });
    if (! frame.changed.isEmpty())
        frame.changed = juce::Range<int> (frame.changed.getStart() - strokeReach, frame.changed.getEnd() + strokeReach)
                            .getIntersectionWith ({ 0, width });
    strip.filled = frame.filled;

    if (strip.image.getWidth() != width || strip.image.getHeight() != height)
    {
        strip.image = width > 0 && height > 0 ? juce::Image (juce::Image::RGB, width, height, false, juce::SoftwareImageType())
                                              : juce::Image();
        const bool sized = width > 0 && height > 0;
        for (auto& lane : strip.laneFill)
            lane = sized ? juce::Image (juce::Image::SingleChannel, width, height, true, juce::SoftwareImageType()) : juce::Image();
        strip.shown = sized ? juce::Image (juce::Image::RGB, width, height, false, juce::SoftwareImageType()) : juce::Image();
        strip.sheenRow = sized ? juce::Image (juce::Image::ARGB, width, 1, true, juce::SoftwareImageType()) : juce::Image();
        strip.laid = {};
        frame.changed = { 0, width };
    }
    if (! frame.changed.isEmpty() && strip.image.isValid())
    {
        redrawColumns (frame.map, frame.filled, frame.changed);
        // The shown picture takes the redrawn columns plain; the next sheen is laid over them.
        copyArea (strip.image, strip.shown, { frame.changed.getStart(), 0, frame.changed.getLength(), height });
    }
    strip.valid = true;
    strip.unshown = strip.unshown.isEmpty() ? frame.changed : strip.unshown.getUnionWith (frame.changed);
    return frame;
}

namespace
{
struct LanePaths
{
    juce::Path fill, topOutline, bottomOutline;
};

// The closed wave of columns [first, end) and its upper and lower outlines, through the column
// centres; each column's values clipped to the lane (a NaN from NaN audio lands on the edge).
LanePaths lanePaths (const std::vector<float>& tops, const std::vector<float>& bottoms, float laneTop,
                     float laneHeight, float gain, int first, int end, bool outlines)
{
    const float centre = laneTop + laneHeight * 0.5f;
    const float scale = laneHeight * 0.44f * gain;
    const float laneBottom = laneTop + laneHeight;
    const auto upper = [&] (int i) { const float y = centre - scale * tops[(size_t) i]; return y > laneTop ? y : laneTop; };
    const auto lower = [&] (int i) { const float y = centre - scale * bottoms[(size_t) i]; return y < laneBottom ? y : laneBottom; };

    const int count = end - first;
    LanePaths paths;
    paths.fill.preallocateSpace (count * 6 + 8);
    paths.fill.startNewSubPath ((float) first + 0.5f, upper (first));
    if (outlines)
    {
        paths.topOutline.preallocateSpace (count * 3 + 4);
        paths.bottomOutline.preallocateSpace (count * 3 + 4);
        paths.topOutline.startNewSubPath ((float) first + 0.5f, upper (first));
        paths.bottomOutline.startNewSubPath ((float) first + 0.5f, lower (first));
    }
    for (int i = first + 1; i < end; ++i)
    {
        const float x = (float) i + 0.5f;
        paths.fill.lineTo (x, upper (i));
        if (outlines)
        {
            paths.topOutline.lineTo (x, upper (i));
            paths.bottomOutline.lineTo (x, lower (i));
        }
    }
    for (int i = end - 1; i >= first; --i)
        paths.fill.lineTo ((float) i + 0.5f, lower (i));
    paths.fill.closeSubPath();
    return paths;
}

// The paths of one lane over the given columns of the first `count`; nothing where no wave is drawn.
std::optional<LanePaths> lanePathsOver (const std::vector<float>& tops, const std::vector<float>& bottoms, float laneTop,
                                        float laneHeight, float gain, int count, juce::Range<int> columns, bool outlines)
{
    if (count < 2)
        return std::nullopt;
    const int first = juce::jmax (0, columns.getStart());
    const int end = juce::jmin (count, columns.getEnd());
    if (end - first < 1)
        return std::nullopt;
    return lanePaths (tops, bottoms, laneTop, laneHeight, gain, first, end, outlines);
}
} // namespace

namespace
{
// Where a redraw of `columns` draws: one column further either side, because the rasteriser
// gathers the edges beyond its clip into the clip's outer pixel columns, which come out a step
// off; those outer columns (-1 where there is none) are put back afterwards.
struct RedrawClip
{
    juce::Rectangle<int> area;
    std::array<int, 2> spares;
};

RedrawClip redrawClipFor (juce::Range<int> columns, const juce::Image& image)
{
    const auto reach = juce::Range<int> (columns.getStart() - 1, columns.getEnd() + 1).getIntersectionWith ({ 0, image.getWidth() });
    const auto spare = [&] (int x) { return columns.contains (x) ? -1 : x; };
    return { { reach.getStart(), 0, reach.getLength(), image.getHeight() }, { spare (reach.getStart()), spare (reach.getEnd() - 1) } };
}

using Kept = KeptColumns<QuillonEditor::maxHeight>;
} // namespace

void QuillonEditor::redrawColumns (const ViewMapping& map, int filled, juce::Range<int> columns)
{
    const auto clip = redrawClipFor (columns, strip.image);
    const Kept kept (strip.image, clip.spares);
    {
        juce::Graphics cached (strip.image);
        cached.reduceClipRegion (clip.area);
        drawStripBase (cached, map, filled, columns);
    }
    kept.putBack (strip.image);
    // The lanes' coverage of these columns waits until a sheen reaches them.
    strip.staleCoverage = strip.staleCoverage.isEmpty() ? columns : strip.staleCoverage.getUnionWith (columns);
}

void QuillonEditor::bringCoverageUpToDate()
{
    if (strip.staleCoverage.isEmpty() || ! strip.image.isValid())
        return;
    const auto columns = strip.staleCoverage;
    strip.staleCoverage = {};

    // Drawn from the columns as they are now, as the picture's columns were last drawn.
    const auto clip = redrawClipFor (columns, strip.image);
    const bool stereo = processor.visualMode.load() == 0;
    const float laneHeight = stereo ? (float) getHeight() * 0.5f : (float) getHeight();
    const juce::Range<int> pathColumns (columns.getStart() - pathMargin, columns.getEnd() + pathMargin);
    for (int lane = 0; lane < (stereo ? 2 : 1); ++lane)
    {
        juce::Image& coverage = strip.laneFill[lane];
        const Kept kept (coverage, clip.spares);
        coverage.clear (clip.area);
        {
            juce::Graphics g (coverage);
            g.reduceClipRegion (clip.area);
            if (const auto paths = lanePathsOver (lane == 0 ? columnTop : columnTop2, lane == 0 ? columnBottom : columnBottom2,
                                                  laneHeight * (float) lane, laneHeight, laneGain(), strip.filled, pathColumns, false))
            {
                g.setColour (juce::Colours::white);
                g.fillPath (paths->fill);
            }
        }
        kept.putBack (coverage);
    }
}

void QuillonEditor::drawStripBase (juce::Graphics& g, const ViewMapping& map, int filled, juce::Range<int> columns)
{
    const auto& theme = themeFor (processor.theme.load());
    const bool stereo = processor.visualMode.load() == 0;
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const float laneHeight = stereo ? h * 0.5f : h;

    g.fillAll (theme.background);

    g.setColour (withAlphaByte (theme.waveform, 31));
    g.fillRect (juce::Rectangle<float> (0.0f, laneHeight * 0.5f, w, 1.0f));
    if (stereo)
        g.fillRect (juce::Rectangle<float> (0.0f, laneHeight * 1.5f, w, 1.0f));

    if (selectionStart >= 0 && selectionStart < selectionEnd)
    {
        drawSelectionBand (g, theme, map.sampleToX (selectionStart), map.sampleToX (selectionEnd), h);
    }

    // The paths reach past the columns drawn, so that their ends and joints fall outside them.
    const juce::Range<int> pathColumns (columns.getStart() - pathMargin, columns.getEnd() + pathMargin);
    drawLane (g, columnTop, columnBottom, 0.0f, laneHeight, filled, pathColumns);
    if (stereo)
        drawLane (g, columnTop2, columnBottom2, laneHeight, laneHeight, filled, pathColumns);
}

void QuillonEditor::paint (juce::Graphics& g)
{
    const auto& theme = themeFor (processor.theme.load());
    // The frame the last refresh read; a paint that is not a refresh's (a gesture's, the system's)
    // shows it too, unless the view or the look changed since.
    const auto frame = refreshStrip (false);
    if (! frame.hasLoop)
    {
        g.fillAll (theme.background);
        return;
    }
    const auto& map = frame.map;

    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const bool stereo = processor.visualMode.load() == 0;
    const float laneHeight = stereo ? h * 0.5f : h;

    const auto band = shimmerAt (juce::Time::getMillisecondCounterHiRes(), getWidth());
    strip.band = bandClip (band);

    // The picture holds device pixels of an unscaled display; a scaled one is drawn afresh.
    if (strip.image.isValid() && g.getInternalContext().getPhysicalPixelScaleFactor() == 1.0f)
    {
        layShimmer (band);
        g.drawImageAt (strip.shown, 0, 0);
    }
    else
    {
        drawStripBase (g, map, frame.filled, { 0, getWidth() });
        if (band.visible)
        {
            drawShimmer (g, columnTop, columnBottom, 0.0f, laneHeight, frame.filled, band);
            if (stereo)
                drawShimmer (g, columnTop2, columnBottom2, laneHeight, laneHeight, frame.filled, band);
        }
    }

    const float xr = map.sampleToX ((double) frame.recordIndex);
    const bool paused = processor.paused.load();
    drawRecordLine (g, theme, xr, h, paused);
    strip.recordX = xr;

    const juce::int64 preview = processor.loop.previewPosition();
    strip.previewShown = preview >= 0;
    if (preview >= 0)
    {
        strip.previewX = map.sampleToX ((double) (preview % map.length));
        g.setColour (withAlphaByte (theme.accent, 230));
        g.fillRect (juce::Rectangle<float> (strip.previewX, 0.0f, 1.0f, h));
    }

    // Whole pixels: the rectangle's integer form fills the same ones, without an edge table.
    g.setColour (withAlphaByte (theme.waveform, 26));
    g.drawRect (getLocalBounds(), 1);

    const bool muted = processor.muteOutput.load();
    strip.paused = paused;
    strip.muted = muted;
    if (paused || muted)
    {
        const juce::String status = paused && muted ? "PAUSED  MUTE" : paused ? "PAUSED"
                                                                              : "MUTE";
        drawCornerStatus (g, theme, status, w, h);
    }
}

float QuillonEditor::laneGain() const
{
    const float gainDb = processor.displayGain.load();
    return gainDb > -100.0f ? juce::jmin (std::pow (10.0f, gainDb * 0.05f), maxDisplayGain) : 0.0f;
}

void QuillonEditor::drawLane (juce::Graphics& g, const std::vector<float>& tops, const std::vector<float>& bottoms,
                              float laneTop, float laneHeight, int count, juce::Range<int> columns)
{
    const auto paths = lanePathsOver (tops, bottoms, laneTop, laneHeight, laneGain(), count, columns, true);
    if (! paths)
        return;

    const auto& theme = themeFor (processor.theme.load());
    g.setColour (withAlphaByte (theme.waveform, 89));
    g.fillPath (paths->fill);

    g.setColour (withAlphaByte (theme.waveform, 230));
    g.strokePath (paths->topOutline, juce::PathStrokeType (1.0f));
    g.strokePath (paths->bottomOutline, juce::PathStrokeType (1.0f));
}

namespace
{
// The band's sheen: the waveform's colour, clear at the band's edges and strongest at its centre.
juce::ColourGradient sheenFor (const ShimmerBand& band, juce::Colour waveform)
{
    const auto from = (float) (band.centre - band.halfWidth);
    const auto to = (float) (band.centre + band.halfWidth);
    juce::ColourGradient sheen (withAlphaByte (waveform, 0), from, 0.0f, withAlphaByte (waveform, 0), to, 0.0f, false);
    sheen.addColour (0.5, withAlphaByte (waveform, band.alpha));
    return sheen;
}

// One lane's part of the band: the rows of the lane, the columns of the band.
juce::Rectangle<int> laneClip (const ShimmerBand& band, float laneTop, float laneHeight)
{
    return juce::Rectangle<int>::leftTopRightBottom (juce::roundToInt (band.centre - band.halfWidth), juce::roundToInt (laneTop),
                                                     juce::roundToInt (band.centre + band.halfWidth),
                                                     juce::roundToInt (laneTop + laneHeight));
}
} // namespace

void QuillonEditor::drawShimmer (juce::Graphics& g, const std::vector<float>& tops, const std::vector<float>& bottoms,
                                 float laneTop, float laneHeight, int count, const ShimmerBand& band)
{
    // Every layer of a lane blends towards the waveform colour, so the sheen laid over the
    // outlines looks as it would under them.
    const auto clip = laneClip (band, laneTop, laneHeight);
    const int first = juce::jmax (0, clip.getX() - pathMargin);
    const int end = juce::jmin (count, clip.getRight() + pathMargin);
    if (count < 2 || end - first < 1 || clip.isEmpty())
        return;

    const juce::Graphics::ScopedSaveState state (g);
    g.reduceClipRegion (clip);
    g.setGradientFill (sheenFor (band, themeFor (processor.theme.load()).waveform));
    g.fillPath (lanePaths (tops, bottoms, laneTop, laneHeight, laneGain(), first, end, false).fill);
}

juce::Rectangle<int> QuillonEditor::bandClip (const ShimmerBand& band) const
{
    if (! band.visible)
        return {};
    return juce::Rectangle<int>::leftTopRightBottom (juce::roundToInt (band.centre - band.halfWidth), 0,
                                                     juce::roundToInt (band.centre + band.halfWidth), getHeight());
}

void QuillonEditor::layShimmer (const ShimmerBand& band)
{
    const bool stereo = processor.visualMode.load() == 0;
    const float laneHeight = stereo ? (float) getHeight() * 0.5f : (float) getHeight();
    const auto area = bandClip (band).getIntersection (strip.image.getBounds());

    // The columns the last sheen covered and this one does not go back to the plain picture.
    const auto restore = [&] (int left, int right) {
        if (right > left)
            copyArea (strip.image, strip.shown, strip.laid.withLeft (left).withRight (right));
    };
    if (area.isEmpty())
        restore (strip.laid.getX(), strip.laid.getRight());
    else
    {
        restore (strip.laid.getX(), juce::jmin (strip.laid.getRight(), area.getX()));
        restore (juce::jmax (strip.laid.getX(), area.getRight()), strip.laid.getRight());
    }
    strip.laid = area;
    if (area.isEmpty())
        return;
    if (strip.staleCoverage.intersects ({ area.getX(), area.getRight() }))
        bringCoverageUpToDate();

    // The gradient's colour in each column, as the renderer works it out, laid where the lanes'
    // fill covers the picture: the pixels filling the wave's path with it would give. Pixels the
    // fill does not cover are the plain picture's already.
    const juce::Rectangle<int> columns (area.getX(), 0, area.getWidth(), 1);
    strip.sheenRow.clear (columns);
    {
        juce::Graphics row (strip.sheenRow);
        row.setGradientFill (sheenFor (band, themeFor (processor.theme.load()).waveform));
        row.fillRect (columns);
    }
    for (int lane = 0; lane < (stereo ? 2 : 1); ++lane)
    {
        const auto clip = laneClip (band, laneHeight * (float) lane, laneHeight).getIntersection (area);
        if (! clip.isEmpty())
            blendThroughCoverage (strip.shown, strip.image, strip.sheenRow, strip.laneFill[lane], clip);
    }
}

void QuillonEditor::repaintChanges()
{
    const auto before = strip;
    const auto frame = refreshStrip (true);
    const int width = getWidth(), height = getHeight();
    const bool previewShown = processor.loop.previewPosition() >= 0;
    if (! frame.hasLoop || ! before.valid || frame.changed == juce::Range<int> (0, width)
        || processor.paused.load() != before.paused || processor.muteOutput.load() != before.muted
        || previewShown != before.previewShown)
    {
        strip.unshown = {};
        repaint();
        return;
    }

    juce::RectangleList<int> dirty;
    const auto columns = [&] (float left, float right) {
        dirty.addWithoutMerging (juce::Rectangle<int>::leftTopRightBottom ((int) std::floor (left), 0,
                                                                           (int) std::ceil (right), height));
    };
    if (! strip.unshown.isEmpty())
        columns ((float) strip.unshown.getStart(), (float) strip.unshown.getEnd());
    strip.unshown = {};

    // The record line with its shadow where it was and where this refresh put it (the paint draws
    // it there).
    constexpr float shadowReach = 12.0f;
    const float oldX = before.recordX;
    const float newX = frame.map.sampleToX ((double) frame.recordIndex);
    if (newX >= oldX && newX - oldX < (float) width * 0.5f)
        columns (oldX - shadowReach, newX + shadowReach);
    else
    {
        columns (oldX - shadowReach, oldX + shadowReach);
        columns (newX - shadowReach, newX + shadowReach);
    }

    if (previewShown)
    {
        const float x = frame.map.sampleToX ((double) (processor.loop.previewPosition() % frame.map.length));
        columns (before.previewX - 2.0f, before.previewX + 2.0f);
        columns (x - 2.0f, x + 2.0f);
    }

    // The sheen where it was drawn and where it is now, and a little ahead.
    dirty.addWithoutMerging (before.band);
    const auto band = shimmerAt (juce::Time::getMillisecondCounterHiRes(), width);
    if (band.visible)
        columns ((float) (band.centre - band.halfWidth) - 2.0f, (float) (band.centre + band.halfWidth) + 8.0f);

    dirty.clipTo (getLocalBounds());
    for (const auto& area : dirty)
        repaint (area);
}
} // namespace quillon
