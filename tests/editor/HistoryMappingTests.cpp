// Clock times and pixels of the history strip: which part of the timeline a view shows, and how
// far apart the labelled ticks are.
#include "editor/HistoryMapping.h"

#include <gtest/gtest.h>

using quillon::HistoryMapping;

TEST (HistoryMapping, AViewStaysInsideTheTimelineAndFollowsNowWhenAskedTo)
{
    struct Case
    {
        const char* what;
        double firstMs, nowMs, spanMs, wantedStartMs;
        bool follow;
        double startMs, shownSpanMs;
    };
    const Case cases[] = {
        { "whole timeline", 1000.0, 61000.0, 0.0, 0.0, false, 1000.0, 60000.0 },
        { "a span longer than the timeline is all of it", 1000.0, 61000.0, 90000.0, 5000.0, false, 1000.0, 60000.0 },
        { "zoomed, held where it was", 1000.0, 61000.0, 10000.0, 20000.0, false, 20000.0, 10000.0 },
        { "zoomed, following now", 1000.0, 61000.0, 10000.0, 20000.0, true, 51000.0, 10000.0 },
        { "held before the first frame", 1000.0, 61000.0, 10000.0, -5000.0, false, 1000.0, 10000.0 },
        { "held past now", 1000.0, 61000.0, 10000.0, 58000.0, false, 51000.0, 10000.0 },
        { "an empty folder still maps a second", 61000.0, 61000.0, 0.0, 0.0, false, 60000.0, 1000.0 },
        { "a NaN start is held too", 1000.0, 61000.0, 10000.0, std::nan (""), false, 51000.0, 10000.0 },
    };
    for (const auto& c : cases)
    {
        const auto map = HistoryMapping::within (c.firstMs, c.nowMs, c.spanMs, c.wantedStartMs, c.follow, 600);
        EXPECT_EQ (map.startMs, c.startMs) << c.what;
        EXPECT_EQ (map.spanMs, c.shownSpanMs) << c.what;
        EXPECT_FLOAT_EQ (map.msToX (map.xToMs (150.0)), 150.0f) << c.what;
    }
}

TEST (HistoryMapping, TicksAreTheShortestRoundStepThatLeavesRoomForALabel)
{
    struct Case
    {
        double spanMs;
        double stepMs;
    };
    // 600 pixels, 90 between ticks: at most 6.67 ticks across.
    const Case cases[] = {
        { 1000.0, 1000.0 },           // a second across: the shortest step
        { 30000.0, 5000.0 },          // 4.5 s would do: 5 s
        { 600000.0, 120000.0 },       // 90 s would do: 2 min
        { 86400000.0, 21600000.0 },   // 24 h: 6 h
        { 10.0 * 86400000.0, 43200000.0 }, // beyond the table: its longest step
    };
    for (const auto& c : cases)
        EXPECT_EQ (quillon::tickStepMs ({ 0.0, c.spanMs, 600 }, 90.0f), c.stepMs) << c.spanMs;
}
