// Loop indices and pixel columns: the mapping the strip, the gestures and the export share.
#include "EditorFixture.h"
#include "editor/Shimmer.h"

#include <gtest/gtest.h>

#include <limits>

using namespace quillon;
using namespace quillon::test;

TEST (ViewMapping, VisibleSpanIsTheZoomedFramesOrTheWholeLoop)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case
    {
        double rate, seconds, span;
    };
    // 0.5 s at 48000 Hz is 24000 frames. Zero, negative and NaN seconds mean no zoom, and a span
    // longer than the loop, such as 3 s or 144000 frames, is cut to its 96000.
    for (const auto c : { Case { 48000.0, 0.0, 96000.0 }, Case { 48000.0, 0.5, 24000.0 }, Case { 48000.0, 2.0, 96000.0 },
                          Case { 48000.0, 3.0, 96000.0 }, Case { 48000.0, -1.0, 96000.0 }, Case { 48000.0, nan, 96000.0 },
                          Case { 48000.0, 1e300, 96000.0 } })
        EXPECT_EQ (ViewMapping::spanFor (c.rate, c.seconds, 96000), c.span) << c.seconds;
}

TEST (ViewMapping, XToSampleTruncatesAndStaysInsideZeroToTheLoopLength)
{
    // 1000 frames over 400 pixels from index 100.
    const ViewMapping map { 100.0, 1000.0, 5000, 400 };
    struct Case
    {
        double x;
        int index;
    };
    // A pixel is 2.5 frames, so x = 1 gives 102.5 and truncates to 102. The result may equal the
    // loop length, one past the last frame, so that a range can end there. NaN gives 0.
    for (const auto c : { Case { 0.0, 100 }, Case { 1.0, 102 }, Case { 0.39, 100 }, Case { 400.0, 1100 }, Case { -40.0, 0 },
                          Case { -50.0, 0 }, Case { 1e12, 5000 }, Case { std::numeric_limits<double>::quiet_NaN(), 0 },
                          Case { std::numeric_limits<double>::infinity(), 5000 } })
        EXPECT_EQ (map.xToSample (c.x), c.index) << c.x;

    EXPECT_EQ ((ViewMapping { 0.0, 0.0, 0, 400 }).xToSample (100.0), 0); // no loop
    EXPECT_EQ ((ViewMapping { 0.0, 5000.0, 5000, 400 }).xToSample (400.0), 5000);
    // (600 - 100) * 400 / 1000 is 200. This direction does not clamp, unlike xToSample.
    EXPECT_FLOAT_EQ (map.sampleToX (600.0), 200.0f);
    EXPECT_FLOAT_EQ (map.sampleToX (0.0), -40.0f); // left of the view: off-screen, not pinned
}

TEST (ViewMapping, ClampViewStartKeepsTheSpanInsideTheLoop)
{
    const ViewMapping zoomed { 0.0, 1000.0, 5000, 400 };
    EXPECT_EQ (zoomed.clampStart (-10.0), 0.0);
    EXPECT_EQ (zoomed.clampStart (2500.5), 2500.5);
    // The last start that still fits is 5000 - 1000 = 4000.
    EXPECT_EQ (zoomed.clampStart (4500.0), 4000.0);
    EXPECT_EQ (zoomed.clampStart (std::numeric_limits<double>::quiet_NaN()), 0.0);
    EXPECT_EQ ((ViewMapping { 0.0, 5000.0, 5000, 400 }).clampStart (300.0), 0.0); // whole loop shown
}

TEST (ViewMapping, EditorMappingUsesTheLiveLoopZoomAndWidthAndPaintStoresTheClampedStart)
{
    EditorFixture f (48000.0, 1.0);
    auto& e = *f.editor;
    EXPECT_EQ (e.visibleSpan(), 48000.0);
    f.processor().viewSeconds = 0.25;
    e.viewStart = 1e9;
    EXPECT_EQ (e.visibleSpan(), 12000.0);
    // Clamping only returns the value, 48000 - 12000 = 36000; viewStart itself stays at 1e9 until
    // the render below stores the result.
    EXPECT_EQ (e.clampViewStart (e.viewStart), 36000.0);

    f.render();
    EXPECT_EQ (e.viewStart, 36000.0);
    // The two mappings undo each other at 30 frames per pixel: 36000 + 200 * 30 is 42000. This
    // needs the start that the render stored.
    EXPECT_EQ (e.xToSample (200.0), 42000);
    EXPECT_FLOAT_EQ (e.sampleToX (42000.0), 200.0f);

    QuillonProcessor unprepared;
    QuillonEditor empty (unprepared);
    EXPECT_EQ (empty.visibleSpan(), 0.0);
    EXPECT_EQ (empty.xToSample (100.0), 0);
    // With no loop the span is 0, and the mapping must return 0 where a plain division by the span
    // would not give a finite number.
    EXPECT_EQ (empty.sampleToX (100.0), 0.0f);
}

TEST (Shimmer, SweepsLeftToRightIn2400MsThenRestsUntilTheNext4000MsCycle)
{
    struct Case
    {
        double ms;
        bool visible;
        int alpha;
        double centre;
    };
    // 1000 pixels: half-width 180, centre from -180 to 1180.
    for (const auto c : { Case { 0.0, true, 0, -180.0 }, Case { 1200.0, true, 56, 500.0 }, Case { 600.0, true, 40, 160.0 },
                          Case { 2399.0, true, 0, 1179.4333 }, Case { 2400.0, false, 0, 0.0 }, Case { 3999.0, false, 0, 0.0 },
                          Case { 5200.0, true, 56, 500.0 }, Case { 1.0e9 + 1200.0, true, 56, 500.0 } })
    {
        const auto band = shimmerAt (c.ms, 1000);
        EXPECT_EQ (band.visible, c.visible) << c.ms;
        // While the band rests its other fields are not checked, so the zeros in those cases are
        // only placeholders.
        if (! c.visible)
            continue;
        EXPECT_EQ ((int) band.alpha, c.alpha) << c.ms;
        EXPECT_NEAR (band.centre, c.centre, 1e-3) << c.ms;
        EXPECT_EQ (band.halfWidth, 180.0);
    }
}
