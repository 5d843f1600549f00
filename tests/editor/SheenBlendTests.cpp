// The sheen laid through a kept coverage picture against the same sheen filling the shape's path,
// and the lanes' coverage a frame keeps up to date against one drawn whole.
#include "EditorFixture.h"
#include "editor/SheenBlend.h"
#include "editor/Shimmer.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace quillon;
using namespace quillon::test;

namespace
{
int worstDistance (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
{
    int worst = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            worst = juce::jmax (worst, channelDistance (a.getPixelAt (x, y), b.getPixelAt (x, y)));
    return worst;
}

int worstDistance (const juce::Image& a, const juce::Image& b) { return worstDistance (a, b, a.getBounds()); }

// Music-like bursts with silence between them.
float bursts (juce::int64 frame, int ch)
{
    const auto phase = frame % 9000;
    return phase > 6000 ? 0.0f
                        : (ch == 0 ? 0.9f : 0.5f) * (float) std::exp (-0.001 * (double) phase)
            * (float) std::sin ((double) frame * (0.05 + 0.01 * ch));
}
} // namespace

TEST (SheenBlend, CoverageBlendGivesThePixelsOfFillingThePathWithTheGradient)
{
    // A wavy closed shape with edges at every sub-pixel position and solid runs, reaching past the
    // band on both sides, over a picture of varied colours, through gradients from faint to opaque
    // that fade out at the band's edges (as the sheen does), into both kinds of window image.
    juce::Path shape;
    shape.startNewSubPath (-3.5f, 20.0f);
    for (int x = -3; x <= 200; ++x)
        shape.lineTo ((float) x + 0.5f, 20.0f - 17.0f * std::abs ((float) std::sin (x * 0.13)));
    for (int x = 200; x >= -3; --x)
        shape.lineTo ((float) x + 0.5f, 21.0f + 18.3f * std::abs ((float) std::cos (x * 0.07)));
    shape.closeSubPath();
    const juce::Rectangle<int> band (37, 2, 120, 36);

    for (const auto format : { juce::Image::RGB, juce::Image::ARGB })
        for (const int alpha : { 1, 56, 130, 255 })
        {
            SCOPED_TRACE (juce::String ("format ") + juce::String ((int) format) + " alpha " + juce::String (alpha));
            const juce::Colour wave (0xff2a5bd7);
            juce::ColourGradient sheen (wave.withAlpha ((juce::uint8) 0), 36.8f, 0.0f, wave.withAlpha ((juce::uint8) 0), 157.3f,
                                        0.0f, false);
            sheen.addColour (0.5, wave.withAlpha ((juce::uint8) alpha));

            juce::Image picture (format, 200, 40, false, juce::SoftwareImageType());
            for (int y = 0; y < 40; ++y)
                for (int x = 0; x < 200; ++x)
                    picture.setPixelAt (x, y, juce::Colour ((juce::uint8) (x * 7), (juce::uint8) (y * 5), (juce::uint8) (x + y), 1.0f));

            juce::Image filled = picture.createCopy();
            {
                juce::Graphics g (filled);
                g.reduceClipRegion (band);
                g.setGradientFill (sheen);
                g.fillPath (shape);
            }

            juce::Image coverage (juce::Image::SingleChannel, 200, 40, true, juce::SoftwareImageType());
            juce::Image row (juce::Image::ARGB, 200, 1, true, juce::SoftwareImageType());
            {
                juce::Graphics g (coverage);
                g.setColour (juce::Colours::white);
                g.fillPath (shape);
                juce::Graphics r (row);
                r.setGradientFill (sheen);
                r.fillRect (band.getX(), 0, band.getWidth(), 1);
            }
            juce::Image blended = picture.createCopy();
            blendThroughCoverage (blended, blended, row, coverage, band);

            // The renderer folds a path's edges beyond its clip into the clip's last column, so
            // only there does the path's fill stray, by a rounding step (where the sheen is all
            // but clear).
            const auto last = band.withTrimmedLeft (band.getWidth() - 1);
            EXPECT_EQ (worstDistance (blended, filled, { 0, 0, last.getX(), 40 }), 0);
            EXPECT_LE (worstDistance (blended, filled, last), 1);
            EXPECT_EQ (worstDistance (blended, filled, { last.getRight(), 0, 200 - last.getRight(), 40 }), 0);
        }
}

TEST (SheenBlend, KeptCoverageMatchesOneDrawnAfreshFrameAfterFrame)
{
    // Bursts and silence while the line advances, wraps and (before the loop has filled) lengthens
    // the wave, in both views: a lane's coverage left stale in a column would differ by far more
    // than nothing.
    for (const int visualMode : { 0, 1 })
    {
        EditorFixture f (48000.0, 1.0);
        f.processor().visualMode = visualMode;
        f.capture (30000, bursts);
        f.render();
        for (int frame = 0; frame < 40; ++frame)
        {
            f.capture (900, bursts);
            f.editor->refreshStrip();
            // The coverage waits for a sheen: brought up to date every few frames, it takes the
            // columns of all of them at once.
            if (frame % 5 != 4)
                continue;
            f.editor->bringCoverageUpToDate();
            QuillonEditor fresh (f.processor(), {});
            fresh.refreshStrip();
            fresh.bringCoverageUpToDate();
            for (int lane = 0; lane < (visualMode == 0 ? 2 : 1); ++lane)
                ASSERT_EQ (worstDistance (f.editor->strip.laneFill[lane], fresh.strip.laneFill[lane]), 0)
                    << "view " << visualMode << " lane " << lane << " frame " << frame;
        }
    }
}

TEST (SheenBlend, ShownPictureMatchesOneLaidAfreshAsTheBandSweepsAndRests)
{
    // The shown picture keeps the last frame's sheen and puts back only what the band leaves,
    // while new audio redraws columns under it: frame after frame it must equal the sheen laid
    // afresh over the same kept picture (another editor taking the same frames, its coverage
    // drawn every frame, where this one's waits for the sheen to reach it). The clock steps
    // through the sweep, the rest and the next sweep, by steps short and long against the band.
    for (const int visualMode : { 0, 1 })
    {
        EditorFixture f (48000.0, 1.0);
        f.processor().visualMode = visualMode;
        f.capture (30000, bursts);
        f.render();
        QuillonEditor afresh (f.processor(), {});
        afresh.refreshStrip();
        double ms = 0.0;
        for (int frame = 0; frame < 120; ++frame)
        {
            ms += frame % 3 == 0 ? 230.0 : 17.0;
            f.capture (900, bursts);
            f.editor->refreshStrip();
            f.editor->layShimmer (shimmerAt (ms, f.editor->getWidth()));

            afresh.refreshStrip();
            afresh.bringCoverageUpToDate();
            afresh.strip.shown = afresh.strip.image.createCopy();
            afresh.strip.laid = {};
            afresh.layShimmer (shimmerAt (ms, afresh.getWidth()));
            ASSERT_EQ (worstDistance (f.editor->strip.shown, afresh.strip.shown), 0) << "view " << visualMode << " frame " << frame;
        }
    }
}
