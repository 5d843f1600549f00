// The editor in the LV2 wrapper: jalv's GTK front end opens it under the test's X server, with a
// state folder saved by the plug-in; the editor has the size and the colours of that state.
#include "lv2/Lv2TestSupport.h"
#include "plugin/SettingsTable.h"
#include "support/ScratchFolders.h"
#include "support/StandaloneSession.h"
#include "support/Waiting.h"

#include <gtest/gtest.h>
#include <juce_graphics/juce_graphics.h>

#include <map>

using namespace quillon::test;

namespace
{
juce::String output (const juce::StringArray& command)
{
    juce::ChildProcess process;
    if (! process.start (command))
        return {};
    const auto text = process.readAllProcessOutput();
    return process.getExitCode() == 0 ? text : juce::String();
}

// The id of a window of exactly this size anywhere under the root, or an empty string.
juce::String windowOfSize (int width, int height)
{
    const auto size = juce::String (width) + "x" + juce::String (height) + "+";
    for (const auto& line : juce::StringArray::fromLines (output ({ "xwininfo", "-root", "-tree" })))
        if (line.contains (size) && line.trim().startsWith ("0x"))
            return line.trim().upToFirstOccurrenceOf (" ", false, false);
    return {};
}
} // namespace

TEST (JalvEditor, OpensWithTheSizeAndThemeOfALoadedState)
{
    ASSERT_TRUE (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isNotEmpty()) << "no X display";
    const JackServer jack;
    ASSERT_TRUE (jack.isRunning()) << jack.whyNotRunning();

    // 1024 x 360 in the "Teal" theme; software drawing, so the picture is what the window holds.
    auto settings = changedSettings();
    settings.setProperty ("openGL", false, nullptr);
    ASSERT_EQ ((int) settings["uiW"], 1024);
    ASSERT_EQ ((int) settings["uiH"], 360);
    ASSERT_EQ ((int) settings["theme"], 3);
    const auto stateFolder = makeScratchFolder ("jalv state");
    ASSERT_TRUE (writeStateFolder (settings, stateFolder));

    setenv ("LV2_PATH", builtLv2Path().c_str(), 1);
    setenv ("NO_AT_BRIDGE", "1", 1);
    Process jalv ({ "jalv.gtk3", "-l", stateFolder.getFullPathName().toStdString(), QUILLON_LV2_URI });
    juce::String editor;
    ASSERT_TRUE (waitFor ([&] { return (editor = windowOfSize (1024, 360)).isNotEmpty(); }, 30000))
        << "no 1024 x 360 editor window";

    // A moment for the first paint, then the picture.
    const auto picture = makeScratchFolder ("picture").getChildFile ("editor.png");
    juce::Image image;
    ASSERT_TRUE (waitFor ([&] {
        output ({ "import", "-window", editor, picture.getFullPathName() });
        image = juce::ImageFileFormat::loadFrom (picture);
        if (! image.isValid())
            return false;
        std::map<juce::uint32, int> counts;
        for (int y = 0; y < image.getHeight(); y += 2)
            for (int x = 0; x < image.getWidth(); x += 2)
                ++counts[image.getPixelAt (x, y).getARGB()];
        // Mostly the theme's background, and more than one colour: the strip is drawn.
        return counts.size() > 2 && counts[0xFF0E1A19] > image.getWidth() * image.getHeight() / 8;
    },
                          20000))
        << "the editor never showed the theme's background: " << picture.getFullPathName();
    EXPECT_EQ (image.getWidth(), 1024);
    EXPECT_EQ (image.getHeight(), 360);
}
