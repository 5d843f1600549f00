#pragma once

#include "editor/ViewMapping.h"

#include <juce_graphics/juce_graphics.h>

namespace quillon
{
// The strip's still parts (background, centre lines, selection, the waves and their outlines) as
// last drawn, kept between frames: a frame redraws only the columns whose peaks changed and lays
// the moving parts (shimmer, record and preview lines, border, status) over a copy.
struct StripLayout
{
    int width = 0, height = 0;
    bool stereo = false;
    int theme = 0;
    float gainDb = 0.0f;
    ViewMapping map;
    juce::uint32 build = 0;
    int selectionStart = -1, selectionEnd = -1;

    bool sameAs (const StripLayout& other) const noexcept;
};

struct StripCache
{
    juce::Image image;
    // Each lane's filled wave as the picture holds it, as coverage (single channel): the shimmer
    // is blended through it, so a frame builds and fills no path of its own for it.
    juce::Image laneFill[2];
    // Columns redrawn since the coverage was last drawn: most frames redraw a few columns near
    // the record line, and only a sheen reaching them needs their coverage, so it is drawn for
    // all of them at once then.
    juce::Range<int> staleCoverage;
    // The picture as shown: the kept one with the sheen laid over the band `laid` (the columns a
    // frame redraws are taken plain, and the next lay covers them again). A frame blends only the
    // band's covered pixels and puts back the columns the band left. And the sheen's colour in
    // each column (one row), kept to spare the allocations.
    juce::Image shown, sheenRow;
    juce::Rectangle<int> laid;
    StripLayout layout;
    bool valid = false;
    juce::int64 scannedTo = 0; // the write position the columns were last read up to
    juce::int64 recordIndex = 0; // the loop index of the record line then
    int filled = 0;            // columns holding audio, as last read

    // What the last paint drew of the moving parts, so the next frame can repaint where they were.
    float recordX = 0.0f, previewX = -1.0f;
    bool previewShown = false, paused = false, muted = false;
    juce::Rectangle<int> band; // the shimmer's clip, empty when it did not show
    // Columns redrawn in the picture but not yet asked to be repainted on the screen.
    juce::Range<int> unshown;
};

// How far a column's fill and outline reach into its neighbours (the stroke's mitred joints), and
// the columns either side a partial redraw builds its paths over so that no path end shows.
constexpr int strokeReach = 3, pathMargin = 6;

// The columns whose values can change when the loop indices [first, end) change, peak blocks that
// straddle a column edge included, held to the strip.
juce::Range<int> columnsTouchedBy (const ViewMapping& map, int first, int end) noexcept;

// How many columns, from the left, start below the extent (the ones that hold audio).
int filledColumns (const ViewMapping& map, int extent) noexcept;
} // namespace quillon
