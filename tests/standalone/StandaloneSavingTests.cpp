// A setting changed in the running standalone, with a gesture or from the settings menu, reaches
// its settings file within a second, so a killed process loses none.
#include "plugin/StateTestSupport.h"
#include "support/StandaloneSession.h"

#include <gtest/gtest.h>

#include <csignal>

using namespace quillon::test;

namespace
{
juce::var savedSetting (const char* key)
{
    return treeOf (savedPluginState())[key];
}
} // namespace

TEST (StandaloneSaving, AChangedSettingSurvivesAKillWithinASecond)
{
    XConnection x;
    ASSERT_TRUE (x.isOpen()) << "no X display";
    const JackServer jack;
    ASSERT_TRUE (jack.isRunning()) << jack.whyNotRunning();
    seedWrapperSettings (false);

    {
        Standalone app;
        const auto window = app.waitForWindow (x);
        ASSERT_NE (window, 0u) << "no window";
        ASSERT_TRUE (waitFor ([] { return savedSetting ("viewSeconds").isDouble(); }, 5000)) << "nothing saved at start";
        EXPECT_EQ ((double) savedSetting ("viewSeconds"), 0.0);

        // Ctrl+wheel up over the strip: the whole 30-s loop zooms to 24 s.
        const auto strip = x.boundsOf (window).getPosition() + juce::Point<int> (400, 90);
        ASSERT_TRUE (runTool ({ "xdotool", "mousemove", juce::String (strip.x), juce::String (strip.y),
                                "keydown", "ctrl", "click", "4", "keyup", "ctrl" }));
        auto changed = juce::Time::getMillisecondCounterHiRes();
        EXPECT_TRUE (waitFor ([] { return (double) savedSetting ("viewSeconds") == 24.0; }, 1000));
        EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - changed, 1000.0);

        // The settings menu: Themes, the seventh theme ("Violet").
        ASSERT_TRUE (pickFromMenu (strip, { "Down", "Down", "Down", "Down", "Right", "Down", "Down", "Down", "Down", "Down", "Down", "Return" }));
        changed = juce::Time::getMillisecondCounterHiRes();
        EXPECT_TRUE (waitFor ([] { return (int) savedSetting ("theme") == 6; }, 1000));
        EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - changed, 1000.0);

        app.running().signal (SIGKILL);
        EXPECT_EQ (app.running().waitForExit (5000), 128 + SIGKILL);
    }

    // The next start has it, and saves it back on a clean close.
    Standalone again;
    ASSERT_NE (again.waitForWindow (x), 0u);
    ASSERT_EQ (again.closeWindow (x), 0);
    EXPECT_EQ ((double) savedSetting ("viewSeconds"), 24.0);
    EXPECT_EQ ((int) savedSetting ("theme"), 6);
}
