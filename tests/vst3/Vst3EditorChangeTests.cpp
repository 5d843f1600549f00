// A setting changed in the plug-in's editor, open in the host's window under the test's X server:
// the host hears that the state changed (the component handler's setDirty, which the framework's
// host hands on as a non-parameter state change), so it marks its project as modified.
#include "HostedPlugin.h"
#include "support/StateChanges.h"

#include <gtest/gtest.h>

#include <functional>

using namespace quillon::test;

namespace
{
// Runs the message loop, which also serves the plug-in's window, until `done` or the timeout.
bool pumpUntil (const std::function<bool()>& done, int timeoutMs)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    while (! done())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    }
    return true;
}

void pumpFor (int ms)
{
    pumpUntil ([] { return false; }, ms);
}

// xdotool, with the message loop running meanwhile so the plug-in takes the events as they come.
bool runWhilePumping (const juce::StringArray& command)
{
    juce::ChildProcess tool;
    if (! tool.start (command, 0))
        return false;
    if (! pumpUntil ([&] { return ! tool.isRunning(); }, 20000))
    {
        tool.kill();
        return false;
    }
    return tool.getExitCode() == 0;
}

juce::ValueTree savedSettings (juce::AudioPluginInstance& plugin)
{
    juce::MemoryBlock hostState;
    plugin.getStateInformation (hostState);
    const auto blob = componentState (hostState);
    return juce::ValueTree::readFromData (blob.getData(), blob.getSize());
}
} // namespace

TEST (Vst3EditorChanges, AMenuChoiceAndAResizeTellTheHostButOpeningTheEditorDoesNot)
{
    ASSERT_TRUE (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isNotEmpty()) << "no X display";
    auto plugin = loadBuiltPlugin();
    ASSERT_NE (plugin, nullptr);
    StateChanges changes (*plugin);
    ASSERT_FALSE ((bool) savedSettings (*plugin)["muteOutput"]);

    std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    editor->setTopLeftPosition (0, 0);
    editor->addToDesktop (0);
    editor->setVisible (true);
    ASSERT_TRUE (pumpUntil ([&] { return editor->getWidth() == 1600 && editor->getHeight() == 120; }, 10000))
        << editor->getWidth() << " x " << editor->getHeight();
    pumpFor (1000);
    EXPECT_EQ (changes.count.load(), 0) << "opening the editor is no change";

    // A right-click on the strip, then the top-level "Mute Output" (the third entry).
    const auto at = editor->getScreenBounds().getPosition() + juce::Point<int> (400, 60);
    ASSERT_TRUE (runWhilePumping ({ "xdotool", "mousemove", juce::String (at.x), juce::String (at.y), "click", "3", "sleep",
                                    "0.5", "key", "--delay", "150", "Down", "Down", "Down", "Return" }))
        << "xdotool failed";
    EXPECT_TRUE (pumpUntil ([&] { return changes.count.load() > 0; }, 5000)) << "the host never heard of the change";
    EXPECT_TRUE ((bool) savedSettings (*plugin)["muteOutput"]);

    // The host's window made larger, as a user drags its corner: the saved size changes.
    const int before = changes.count.load();
    editor->setSize (1000, 200);
    EXPECT_TRUE (pumpUntil ([&] { return changes.count.load() > before; }, 5000)) << "the host never heard of the resize";
    EXPECT_EQ ((int) savedSettings (*plugin)["uiW"], 1000);
    EXPECT_EQ ((int) savedSettings (*plugin)["uiH"], 200);

    editor.reset();
}
