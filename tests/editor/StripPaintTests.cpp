// The strip drawn with the software renderer over loops of known content, checked at the pixels
// where a fault would show.
#include "EditorFixture.h"

#include <gtest/gtest.h>

#include <limits>

using namespace quillon;
using namespace quillon::test;

namespace
{
// 48000 frames across 400 pixels: 120 frames per column.
constexpr double rate = 48000.0;
constexpr int framesPerColumn = 120;
// These are positions in themeTable, so reordering the table changes what the tests below look at.
constexpr int graphite = 0, mono = 8, lightStudio = 9;

// The loop filled once and the record line standing at loop index `index`.
void fillThenStopAt (EditorFixture& f, juce::int64 index, const std::function<float (juce::int64, int)>& value)
{
    // Writing one whole loop first means no column is empty, and the extra frames then wrap the
    // line to `index`. With index 30060 that is 78060 frames, and 78060 mod 48000 is 30060. It
    // counts from a loop that nothing has been captured into yet, so call it once, on a new
    // fixture.
    f.capture (f.length() + index, value);
}

// The margin of 20 absorbs faint differences from the background, so callers probe pixels well
// inside or well outside the wave and not on its soft edge.
bool isFilled (juce::Colour pixel, const Theme& theme) { return channelDistance (pixel, theme.background) > 20; }
} // namespace

// The flags, preview position and selection set here are all things that other tests see drawn
// once a loop exists. Without one, none of them may leave a mark.
TEST (StripPaint, NoLoopPaintsPlainBackgroundEvenWhenPausedMutedAndSelected)
{
    for (const int theme : { graphite, lightStudio })
    {
        QuillonProcessor processor; // never prepared: no loop
        processor.uiW = 400;
        processor.theme = theme;
        processor.paused = true;
        processor.muteOutput = true;
        processor.previewPosition = 10;
        QuillonEditor editor (processor);
        editor.selectionStart = 0;
        editor.selectionEnd = 100;

        // The image starts out transparent, so a pixel that paint leaves untouched fails the
        // comparison below just as a wrongly coloured one does.
        juce::Image image (juce::Image::ARGB, 400, 120, true, juce::SoftwareImageType());
        juce::Graphics g (image);
        editor.paint (g);
        const auto background = themeTable[(size_t) theme].background;
        // The assertion ends the test at the first wrong pixel, which avoids up to 48000 repeated
        // failures for a single fault.
        for (int y = 0; y < 120; ++y)
            for (int x = 0; x < 400; ++x)
                ASSERT_EQ (image.getPixelAt (x, y).getARGB(), background.getARGB()) << x << "," << y << " theme " << theme;
    }
}

// The rows probed, 20 and 100, lie clear of the quiet 0.1 wave in either view, so a colour found
// there comes from a line or its shadow and not from the audio.
TEST (StripPaint, RecordLinePreviewLineAndShadowStandWhereTheirPositionsMap)
{
    EditorFixture f (rate, 1.0);
    fillThenStopAt (f, 250 * framesPerColumn + 60, sine (0.1f, 0.1f)); // line centred on pixel column 250
    // This is 276000, and 276000 mod 48000 is 36000, which at 120 frames per column is x = 300.
    // Using the absolute position without the wrap would put the line far off the right side.
    f.processor().previewPosition = 5 * f.length() + 300 * framesPerColumn; // absolute: the loop index decides
    const auto& theme = themeFor (graphite);

    auto image = f.render();
    EXPECT_EQ (image.getPixelAt (250, 20), theme.recordLine);
    EXPECT_EQ (image.getPixelAt (250, 100), theme.recordLine);
    EXPECT_TRUE (looksLike (image.getPixelAt (300, 20), over (theme.background, theme.accent.withAlpha ((juce::uint8) 230))));
    // The shadow darkens 10 pixels either side and no further.
    EXPECT_LT (image.getPixelAt (247, 20).getBlue(), theme.background.getBlue() - 5);
    // Pixel 253's centre is 3 pixels from the line at 250.5, where the shadow has 70 % of its
    // strength: about 0.27 of black. That takes the background's blue from 32 to about 23,
    // comfortably past the margin of 5.
    EXPECT_LT (image.getPixelAt (253, 20).getBlue(), theme.background.getBlue() - 5);
    // The centres of 238 and 263 are 12 and 13 pixels from the line, beyond the shadow's reach of
    // 10, so the background must be exact.
    EXPECT_EQ (image.getPixelAt (238, 20), theme.background);
    EXPECT_EQ (image.getPixelAt (263, 20), theme.background);

    // Paused: the line turns to the waveform hue at half strength over the shadow's darkest part.
    f.processor().paused = true;
    image = f.render();
    // The paused line is translucent, so the shadow shows through it and the expected colour takes
    // two blends in this order: black over the background, then the waveform hue over that. The
    // running line above is compared with its plain colour because it hides the shadow.
    const auto darkest = over (theme.background, juce::Colours::black.withAlpha ((juce::uint8) 98));
    EXPECT_TRUE (looksLike (image.getPixelAt (250, 20), over (darkest, theme.waveform.withAlpha ((juce::uint8) 128)), 6))
        << image.getPixelAt (250, 20).toDisplayString (false);
}

// The view spans 12000 frames over 400 pixels, or 30 frames per pixel. The record line at 36000
// therefore maps to x = 1200 and the preview line at 40000 to about 1333, both far right of the
// strip.
TEST (StripPaint, LinesOutsideAZoomedViewAreDrawnOffScreenNotPinnedToAnEdge)
{
    EditorFixture f (rate, 1.0);
    fillThenStopAt (f, 36000, sine (0.1f, 0.1f)); // index 0.75 L
    f.processor().viewSeconds = 0.25;              // the first quarter of the loop
    f.processor().previewPosition = 40000;
    const auto& theme = themeFor (graphite);

    const auto image = f.render();
    // A position clamped to the view would put a line on one of these edge columns.
    for (const int x : { 0, 1, 2, 397, 398 })
    {
        EXPECT_NE (image.getPixelAt (x, 20), theme.recordLine) << x;
        // The wide tolerance makes this negative check stricter, since even a colour roughly like
        // the preview line's fails it.
        EXPECT_FALSE (looksLike (image.getPixelAt (x, 20), over (theme.background, theme.accent.withAlpha ((juce::uint8) 230)), 20)) << x;
    }
}

TEST (StripPaint, RecordLineShadowIsWeakerOnTheLightTheme)
{
    // Each case pairs a theme with the shadow's opacity at the line itself; the test scales that
    // down for the pixel it samples.
    struct Case
    {
        int theme;
        float centreAlpha;
    };
    for (const auto c : { Case { graphite, 98.0f / 255.0f }, Case { lightStudio, 32.0f / 255.0f } })
    {
        EditorFixture f (rate, 1.0);
        f.processor().theme = c.theme;
        fillThenStopAt (f, 250 * framesPerColumn + 60, sine (0.1f, 0.1f));
        const auto background = themeFor (c.theme).background;

        // Pixel 248's centre is 2 of the shadow's 10 pixels from the line: 80 % of its strength.
        const auto pixel = f.render().getPixelAt (248, 20);
        // Black at opacity a leaves 1 - a of a channel, so the ratio gives the opacity back. For
        // graphite, 0.8 * 98 / 255 is 0.307, which takes blue from 32 to about 22 and reads as
        // 0.31. One step of so dark a channel is already 0.03, hence the tolerance of 0.05.
        const float darkening = 1.0f - (float) pixel.getBlue() / (float) background.getBlue();
        EXPECT_NEAR (darkening, 0.8f * c.centreAlpha, 0.05f) << themeFor (c.theme).name;
    }
}

// Only a start of at least 0 with an end beyond it counts as a selection. Empty, reversed and
// unset (-1) ranges, and one with just its start unset, must leave the background as it was.
TEST (StripPaint, SelectionIsTintedWithEdgesOnlyWhenItSpansFrames)
{
    struct Case
    {
        int start, end;
        bool drawn;
    };
    const int a = 100 * framesPerColumn, b = 200 * framesPerColumn;
    for (const auto c : { Case { a, b, true }, Case { a, a, false }, Case { b, a, false }, Case { -1, -1, false }, Case { -1, b, false } })
    {
        EditorFixture f (rate, 1.0);
        f.processor().theme = mono; // accent (white) differs from the waveform there
        fillThenStopAt (f, 300 * framesPerColumn, sine (0.1f, 0.1f));
        f.editor->selectionStart = c.start;
        f.editor->selectionEnd = c.end;
        const auto& theme = themeFor (mono);
        const auto tint = over (theme.background, theme.accent.withAlpha ((juce::uint8) 41));
        // The edge lies over the tint, not over the bare background, so its expected colour is
        // built on the tint.
        const auto edge = over (tint, theme.accent.withAlpha ((juce::uint8) 128));

        const auto image = f.render();
        SCOPED_TRACE (juce::String (c.start) + ".." + juce::String (c.end));
        // In the single-lane view a 0.1 wave stays within about 5 pixels of y = 60, so these rows
        // show only background or selection. In the two-lane view row 30 would run through the
        // first lane's wave.
        for (const int y : { 5, 30, 110 })
        {
            EXPECT_EQ (image.getPixelAt (99, y), theme.background);
            // The selection's end is exclusive: frame 24000 maps to x = 200, which stays
            // background, and the right edge is drawn inside the range on column 199.
            EXPECT_EQ (image.getPixelAt (200, y), theme.background);
            EXPECT_TRUE (looksLike (image.getPixelAt (100, y), c.drawn ? edge : theme.background));
            EXPECT_TRUE (looksLike (image.getPixelAt (199, y), c.drawn ? edge : theme.background));
            EXPECT_TRUE (looksLike (image.getPixelAt (150, y), c.drawn ? tint : theme.background));
        }
    }
}

TEST (StripPaint, StereoViewDrawsLeftAboveRightAndMonoViewOneFullHeightLane)
{
    EditorFixture f (rate, 1.0);
    // The line stands at column 390 so that neither it nor its shadow touches the probed column
    // 100.
    fillThenStopAt (f, 390 * framesPerColumn, sine (0.8f, 0.4f));
    const auto& theme = themeFor (graphite);

    f.processor().visualMode = 0;
    auto image = f.render();
    // Full scale fills 7/8 of a lane's half height, here 26.25 of 30 pixels, so 0.8 reaches 21
    // pixels either way from the centre.
    EXPECT_TRUE (isFilled (image.getPixelAt (100, 15), theme));  // lane 1 around y = 30: 0.8 reaches 9 and 51
    EXPECT_TRUE (isFilled (image.getPixelAt (100, 45), theme));
    EXPECT_EQ (image.getPixelAt (100, 55), theme.background);
    EXPECT_EQ (image.getPixelAt (100, 75), theme.background);    // lane 2 around y = 90: 0.4 reaches 79 and 101
    EXPECT_TRUE (isFilled (image.getPixelAt (100, 83), theme));
    EXPECT_TRUE (isFilled (image.getPixelAt (100, 97), theme));
    EXPECT_EQ (image.getPixelAt (100, 105), theme.background);

    f.processor().visualMode = 1;
    image = f.render();
    // These rows tell the two channels apart: the quieter 0.4 alone would reach only 21 pixels
    // from y = 60, from 39 to 81, and leave both 25 and 95 empty.
    EXPECT_TRUE (isFilled (image.getPixelAt (100, 25), theme)); // one lane around y = 60: the louder 0.8 reaches 18
    EXPECT_TRUE (isFilled (image.getPixelAt (100, 95), theme));
    EXPECT_EQ (image.getPixelAt (100, 10), theme.background);
}

TEST (StripPaint, BeforeTheLoopHasFilledTheWaveEndsAtTheWrittenExtent)
{
    EditorFixture f (rate, 1.0);
    // 24060 frames are 200.5 columns, so the last column is half full and must still be drawn. The
    // count is below the loop's 48000, so nothing has wrapped.
    f.capture (200 * framesPerColumn + 60, sine (0.8f, 0.8f)); // 201 columns hold audio
    const auto& theme = themeFor (graphite);
    // The faint centre line crosses the whole strip, including the part that holds no audio yet.
    const auto centreLine = over (theme.background, theme.waveform.withAlpha ((juce::uint8) 31));

    const auto image = f.render();
    EXPECT_TRUE (isFilled (image.getPixelAt (100, 30), theme));
    EXPECT_TRUE (isFilled (image.getPixelAt (198, 30), theme));
    EXPECT_EQ (image.getPixelAt (200, 30), theme.recordLine); // the line stands at the end of the wave
    // The line's shadow ends near x = 210, so from 215 on only the background and the centre line
    // can remain.
    for (const int x : { 215, 300, 390 })
    {
        EXPECT_EQ (image.getPixelAt (x, 30), theme.background) << x;
        EXPECT_EQ (image.getPixelAt (x, 90), theme.background) << x;
        EXPECT_TRUE (looksLike (image.getPixelAt (x, 60), centreLine, 1)) << x;
    }
}

TEST (StripPaint, ColumnsOfFewerThan256FramesUseRawFramesAndLongerOnesThePeaks)
{
    // Quiet frames under peak blocks that claim loud ones: the drawing shows which it read.
    struct Case
    {
        double rate;
        int framesPerColumn;
        bool fromPeaks;
    };
    // Over 2 seconds these rates give 102000 and 102400 frames, which across 400 pixels are
    // exactly 255 and 256 per column, the two sides of the switch.
    for (const auto c : { Case { 51000.0, 255, false }, Case { 51200.0, 256, true } })
    {
        EditorFixture f (c.rate, 2.0);
        // If the loop length or strip width differed, both cases could fall on the same side of
        // the switch, so the test stops here.
        ASSERT_EQ (f.length(), 400 * c.framesPerColumn);
        f.capture (f.length(), sine (0.1f, 0.1f));
        for (int b = 0; b < f.processor().numPeakBlocks; ++b)
        {
            // A block holds two low and high pairs, four floats in all. They are overwritten after
            // the capture, so that the false peaks are what the render finds.
            float* entry = f.processor().peaks.data() + (size_t) b * 4;
            entry[0] = entry[2] = -0.9f;
            entry[1] = entry[3] = 0.9f;
        }
        const auto& theme = themeFor (graphite);

        const auto image = f.render();
        for (const int x : { 50, 200, 350 })
        {
            // A peak of 0.9 reaches about 47 pixels from y = 60, up to row 13, and covers row 20.
            // The real 0.1 reaches only to about row 55.
            EXPECT_EQ (isFilled (image.getPixelAt (x, 20), theme), c.fromPeaks) << c.framesPerColumn << " at " << x;
            // Row 57 is covered by either source, which shows that a case without loud peaks still
            // drew a wave and not an empty strip.
            EXPECT_TRUE (isFilled (image.getPixelAt (x, 57), theme)) << c.framesPerColumn << " at " << x;
        }
    }
}

TEST (StripPaint, StatusTextSitsInTheTopRightCorner)
{
    struct Case
    {
        bool paused, muted;
    };
    int leftEdge[3] = {};
    int i = 0;
    for (const auto c : { Case { false, false }, Case { false, true }, Case { true, true } })
    {
        EditorFixture f (rate, 1.0);
        f.capture (f.length(), [] (juce::int64, int) { return 0.0f; }); // record line at x = 0
        f.processor().paused = c.paused;
        f.processor().muteOutput = c.muted;
        const auto& theme = themeFor (graphite);

        const auto image = f.render();
        // The bounds start inside out, so if no pixel differs `right` stays -1, which the case
        // without text relies on.
        int left = 400, right = -1, top = 120, bottom = -1;
        // The search leaves out the record line and its shadow on the left and the centre line at
        // y = 60, so whatever differs from the background is text.
        for (int y = 1; y < 40; ++y)
            for (int x = 20; x < 399; ++x)
                if (image.getPixelAt (x, y) != theme.background)
                {
                    left = juce::jmin (left, x);
                    right = juce::jmax (right, x);
                    top = juce::jmin (top, y);
                    bottom = juce::jmax (bottom, y);
                }
        SCOPED_TRACE (juce::String ("paused ") + (c.paused ? "1" : "0") + " muted " + (c.muted ? "1" : "0"));
        if (! c.paused && ! c.muted)
            EXPECT_EQ (right, -1);
        else
        {
            // The last letter may end up to 4 pixels short of the margin, since a glyph need not
            // fill its own width.
            EXPECT_GE (right, 400 - 6 - 4); // right-aligned against the 6-pixel margin
            EXPECT_LE (right, 400 - 6);
            EXPECT_GE (top, 3);
            EXPECT_LE (bottom, 16);         // one line of 10-pixel text
            EXPECT_GT (left, 200);
        }
        leftEdge[i++] = left;
    }
    EXPECT_LT (leftEdge[2], leftEdge[1] - 20); // "PAUSED  MUTE" is wider than "MUTE"
}

// The gain is in decibels: 24 dB multiplies by about 15.8 and pushes 0.8 far past full scale,
// while -100 dB shrinks it to a tiny part of a pixel. NaN must draw no wave, and infinity must
// fill the lane like any other excessive gain.
TEST (StripPaint, DisplayGainScalesTheWaveInsideItsLane)
{
    struct Case
    {
        float gainDb;
        bool wave, clipped;
    };
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (const auto c : { Case { -100.0f, false, false }, Case { -1000.0f, false, false }, Case { nan, false, false },
                          Case { 0.0f, true, false }, Case { 24.0f, true, true }, Case { inf, true, true } })
    {
        // In stereo view: first the left channel loud, then the right; the other stays silent.
        for (const int loudLane : { 0, 1 })
        {
            EditorFixture f (rate, 1.0);
            f.processor().visualMode = 0;
            f.processor().displayGain = c.gainDb;
            fillThenStopAt (f, 390 * framesPerColumn, loudLane == 0 ? sine (0.8f, 0.0f) : sine (0.0f, 0.8f));
            const auto& theme = themeFor (graphite);

            const auto image = f.render();
            SCOPED_TRACE (juce::String (c.gainDb) + " dB, loud lane " + juce::String (loudLane + 1));
            // Each lane is 60 pixels high; at 0 dB a peak of 0.8 reaches 9 pixels from its edges.
            const int loud = 60 * loudLane, quiet = 60 * (1 - loudLane);
            EXPECT_EQ (isFilled (image.getPixelAt (100, loud + 15), theme), c.wave);
            // Rows 2 and 57 lie outside the 9 to 51 that the wave covers at 0 dB, so they fill
            // only when the gain drives it to the lane's limits.
            EXPECT_EQ (isFilled (image.getPixelAt (100, loud + 2), theme), c.clipped);
            EXPECT_EQ (isFilled (image.getPixelAt (100, loud + 57), theme), c.clipped);
            // Row 30 of the quiet lane is left out because its centre line runs there.
            for (const int y : { quiet + 3, quiet + 20, quiet + 40, quiet + 57 }) // nothing spills into the other lane
                EXPECT_EQ (image.getPixelAt (100, y), theme.background) << y;
        }
    }
}

TEST (StripPaint, ColumnBuffersAreReusedWhileTheWidthStays)
{
    EditorFixture f (rate, 1.0);
    f.processor().visualMode = 0;
    f.capture (f.length(), sine (0.5f, 0.5f));
    f.render();
    auto& e = *f.editor;
    // A vector that reallocates would normally change its data pointer, so equal addresses after
    // later frames show that the storage was kept. They are taken after the first two-lane render,
    // when all four buffers have been sized.
    const std::vector<const float*> before { e.columnTop.data(), e.columnBottom.data(), e.columnTop2.data(), e.columnBottom2.data() };
    ASSERT_EQ (e.columnTop.size(), 400u);

    for (int frame = 0; frame < 3; ++frame)
    {
        f.capture (4096, sine (0.5f, 0.5f));
        f.processor().visualMode = frame % 2; // switching views allocates nothing either
        f.render();
        // The extra parentheses keep the commas inside the braces from splitting the macro's
        // arguments.
        EXPECT_EQ ((std::vector<const float*> { e.columnTop.data(), e.columnBottom.data(), e.columnTop2.data(), e.columnBottom2.data() }), before);
    }

    // A wider strip needs more columns than the buffers hold, so here they must grow, and the
    // addresses taken above no longer count.
    e.setSize (900, 120);
    f.render();
    EXPECT_EQ (e.columnTop.size(), 900u);
    EXPECT_EQ (e.columnBottom2.size(), 900u);
}

TEST (StripPaint, KeptPictureMatchesOneDrawnAfreshFrameAfterFrame)
{
    // The picture a frame brings up to date column by column against the one a new editor draws
    // whole from the same loop (a column left stale would differ by far more than rounding): music-like bursts and silence, while the line advances, wraps and
    // (before the loop has filled) lengthens the wave, in both views, zoomed and scrolled.
    const auto bursts = [] (juce::int64 frame, int ch) {
        // Each 9000-frame cycle sounds for the first 6001 frames and is silent for the rest. The
        // loop's 48000 frames are not a whole number of cycles, so each lap shifts the pattern by
        // 3000 frames and the line overwrites sound with silence and silence with sound.
        const auto phase = frame % 9000;
        return phase > 6000 ? 0.0f
                            : (ch == 0 ? 0.9f : 0.5f) * (float) std::exp (-0.001 * (double) phase)
                * (float) std::sin ((double) frame * (0.05 + 0.01 * ch));
    };
    struct Case
    {
        int visualMode;
        double viewSeconds, viewStart;
        juce::int64 firstFill;
        int block;
    };
    // The first case goes from 5000 to 77000 frames, so the loop fills and wraps during the run;
    // the second has wrapped already and does so three more times. The third shows 20000 to 24800,
    // which the line stays out of, and the fourth shows 33000 to 45000, which the line crosses.
    for (const auto c : { Case { 0, 0.0, 0.0, 5000, 800 }, Case { 1, 0.0, 0.0, 52000, 1600 },
                          Case { 0, 0.1, 20000.0, 30000, 256 }, Case { 1, 0.25, 33000.0, 50000, 700 } })
    {
        EditorFixture f (rate, 1.0);
        auto& p = f.processor();
        p.visualMode = c.visualMode;
        p.viewSeconds = c.viewSeconds;
        f.editor->viewStart = c.viewStart;
        f.capture (c.firstFill, bursts);
        // This first render gives the editor a picture to keep, so the frames below update it and
        // do not start from nothing.
        f.render();
        SCOPED_TRACE (juce::String ("view ") + juce::String (c.visualMode) + " zoom " + juce::String (c.viewSeconds));

        for (int frame = 0; frame < 90; ++frame)
        {
            f.capture (c.block, bursts);
            f.editor->refreshStrip();

            QuillonEditor fresh (p);
            // The scroll position belongs to the editor, not the processor, so it must be copied
            // or the two pictures would show different parts of the loop.
            fresh.viewStart = f.editor->viewStart;
            fresh.refreshStrip();

            const juce::Image::BitmapData kept (f.editor->strip.image, juce::Image::BitmapData::readOnly);
            const juce::Image::BitmapData whole (fresh.strip.image, juce::Image::BitmapData::readOnly);
            int worst = 0, wx = 0, wy = 0;
            for (int y = 0; y < 120; ++y)
                for (int x = 0; x < 400; ++x)
                {
                    const int d = channelDistance (kept.getPixelColour (x, y), whole.getPixelColour (x, y));
                    // The strict comparison keeps the first pixel with the largest difference, and
                    // the failure message gives its place.
                    if (d > worst)
                        worst = d, wx = x, wy = y;
                }
            ASSERT_EQ (worst, 0) << "frame " << frame << " at " << wx << "," << wy;
        }
    }
}
