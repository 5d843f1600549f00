/*
 * Checks the table of colour themes and the lookup into it: an index of any size must yield an
 * entry, and the table must keep its size, distinct names and key colours.
 */
#include "editor/Themes.h"

#include <gtest/gtest.h>

#include <climits>
#include <set>

using namespace quillon;

TEST (Themes, ThemeForClampsAnyStoredIndexToTheTable)
{
    struct Case
    {
        int index;
        const char* name;
    };
    // Indices below the table give the first entry and those past it the last, even at the limits
    // of int.
    for (const auto c : { Case { 0, "Graphite" }, Case { 4, "Amber" }, Case { 9, "Light Studio" }, Case { -1, "Graphite" },
                          Case { INT_MIN, "Graphite" }, Case { 10, "Light Studio" }, Case { INT_MAX, "Light Studio" } })
        EXPECT_STREQ (themeFor (c.index).name, c.name) << c.index;
}

TEST (Themes, TableHoldsTenOpaqueNamedThemesWithOneLightOneAndAccentOnlyApartInMono)
{
    ASSERT_EQ (themeTable.size(), 10u);
    // The set drops duplicates, so ten names left at the end means that no two themes share one.
    std::set<juce::String> names;
    for (const auto& t : themeTable)
    {
        SCOPED_TRACE (t.name);
        names.insert (t.name);
        for (const auto colour : { t.background, t.waveform, t.accent, t.recordLine })
            EXPECT_TRUE (colour.isOpaque());
        EXPECT_EQ (isLight (t), juce::String (t.name) == "Light Studio");
        EXPECT_EQ (t.waveform == t.accent, juce::String (t.name) != "Mono");
    }
    EXPECT_EQ (names.size(), 10u);
    EXPECT_EQ (themeTable[0].background.getARGB(), 0xFF1C1D20u);
    EXPECT_EQ (themeTable[8].recordLine.getARGB(), 0xFFFF4040u);
    EXPECT_EQ (themeTable[9].background.getARGB(), 0xFFECEEF1u);
}
