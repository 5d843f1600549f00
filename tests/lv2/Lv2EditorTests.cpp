// The LV2 build's editor, opened by the lilv host in a window of its own under the test's X
// server: a setting changed there reaches the host as the state-changed event on the plug-in's
// event output, the LV2 way of saying that the host's project is modified.
#include "lv2/Lv2TestSupport.h"

#include <gtest/gtest.h>

#include <functional>

using namespace quillon::test;

namespace
{
juce::ValueTree savedSettings (Lv2Instance& plugin)
{
    const auto blob = blobOf (plugin);
    return juce::ValueTree::readFromData (blob.getData(), blob.getSize());
}
} // namespace

TEST (Lv2Editor, AMenuChoiceSendsTheStateChangedEventButOpeningTheEditorDoesNot)
{
    ASSERT_TRUE (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isNotEmpty()) << "no X display";
    auto plugin = makeLv2Instance (256);
    ASSERT_NE (plugin, nullptr);
    ASSERT_TRUE (plugin->openEditor (1600, 120)) << "the editor did not open";

    // A host's turn, about every 10 ms: a block of audio, then the editor's pending events.
    const auto turnsUntil = [&] (const std::function<bool()>& done, int timeoutMs) {
        for (int elapsed = 0; ! done(); elapsed += 10)
        {
            if (elapsed > timeoutMs)
                return false;
            plugin->run (256);
            plugin->idleEditor();
            juce::Thread::sleep (10);
        }
        return true;
    };
    turnsUntil ([] { return false; }, 1000);
    EXPECT_EQ (plugin->stateChangedEvents(), 0) << "opening the editor is no change";
    ASSERT_FALSE ((bool) savedSettings (*plugin)["muteOutput"]);

    // A right-click on the strip, then the top-level "Mute Output" (the third entry).
    juce::ChildProcess xdotool;
    ASSERT_TRUE (xdotool.start (juce::StringArray { "xdotool", "mousemove", "400", "60", "click", "3", "sleep", "0.5",
                                                    "key", "--delay", "150", "Down", "Down", "Down", "Return" },
                                0));
    ASSERT_TRUE (turnsUntil ([&] { return ! xdotool.isRunning(); }, 20000)) << "xdotool did not finish";
    ASSERT_EQ (xdotool.getExitCode(), 0u);
    EXPECT_TRUE (turnsUntil ([&] { return plugin->stateChangedEvents() > 0; }, 5000)) << "no state-changed event";
    EXPECT_TRUE ((bool) savedSettings (*plugin)["muteOutput"]);

    plugin->closeEditor();
}
