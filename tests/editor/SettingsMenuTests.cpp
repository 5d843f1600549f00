// The settings menu as it is built from the settings, and what each of its entries does.
#include "EditorFixture.h"
#include "MenuWalk.h"
#include "editor/Manual.h"
#include "plugin/Settings.h"
#include "support/FakeOpener.h"
#include "support/ScratchFolders.h"

#include <gtest/gtest.h>

#include <set>

using namespace quillon;
using namespace quillon::test;

namespace
{
// The scratch folder that stands in for the user's home. The tests put their files under it and
// expect the default recording folder below it too.
juce::File home() { return scratchHome(); }

// A 30-second loop at 48 kHz, so the default duration entry is ticked.
struct MenuFixture
{
    // With an existing folder set, "Auto-save to folder" starts ticked and "Open recording folder"
    // starts enabled, as the expected tree of the defaults needs.
    MenuFixture() { processor().recorder.setFolder (makeScratchFolder ("Takes")); }

    // Dereferences the owning pointer, so it must not be called after f.editor.reset().
    // processor() and settings() still work then, which the closed-editor test relies on.
    QuillonEditor& editor() { return *f.editor; }
    QuillonProcessor& processor() { return f.processor(); }

    // The saved settings, to tell which of them an action changed.
    juce::ValueTree settings()
    {
        // Goes through the blob a host would save rather than the live members, so the comparisons
        // see what is really persisted, in the types it is stored in.
        juce::MemoryBlock blob;
        processor().getStateInformation (blob);
        return juce::ValueTree::readFromData (blob.getData(), blob.getSize());
    }

    EditorFixture f { 48000.0, 30.0 };
};

// Names the properties of `after` whose value differs from the one in `before`. It walks `after`
// alone, so a property that had vanished from it would not be reported.
std::set<std::string> changedKeys (const juce::ValueTree& before, const juce::ValueTree& after)
{
    std::set<std::string> keys;
    for (int i = 0; i < after.getNumProperties(); ++i)
    {
        const auto key = after.getPropertyName (i);
        // A key that `before` lacks reads as a void var there, so a newly added property with a
        // value counts as changed.
        if (! (before[key] == after[key]))
            keys.insert (key.toString().toStdString());
    }
    return keys;
}
} // namespace

// Pins order, nesting, wording and ticks of the whole menu at once, so adding, moving or renaming
// an entry means editing this list too.
TEST (SettingsMenu, TheTreeWithItsLabelsTicksAndEnabledStatesForTheDefaults)
{
    MenuFixture m;
    // One string per entry, indented two spaces per submenu level: "# " is a section header, "> "
    // a submenu, "---" a separator, and a trailing "[x]" a tick.
    const std::vector<std::string> expected {
        "# Sampler",
        "> Settings",
        "  # File",
        "  Set Recording Path...",
        "  > Format",
        "    WAV 16-bit",
        "    WAV 24-bit [x]",
        "    WAV 32-bit float",
        "  > Various",
        "    Auto Trim silence [x]",
        "    Auto-save to folder [x]",
        "    > Keep files",
        "      5 min",
        "      10 min [x]",
        "      30 min",
        "      1 h",
        "      3 h",
        "      12 h",
        "      24 h",
        "    Open recording folder",
        "  # Display",
        "  > Performance",
        "    # Waveform FPS:",
        "    60",
        "    30 [x]",
        "    20",
        "    15",
        "    10",
        "    5",
        "    ---",
        "    Use OpenGL",
        "  > Display Gain",
        "    -6 dB",
        "    0 dB [x]",
        "    +6 dB",
        "    +12 dB",
        "    +18 dB",
        "    +24 dB",
        "  > Visual",
        "    Mono (single wave) [x]",
        "    Stereo (L / R)",
        "  > Input",
        "    Stereo [x]",
        "    Mono (L+R)",
        "    Left only",
        "    Right only",
        "  # Recording",
        "  Capture Playback",
        "  Mute Output",
        "  ---",
        "  Open Online Manual",
        "> Duration",
        "  30 sec [x]",
        "  1 min",
        "  2 min",
        "  5 min",
        "  10 min",
        "  15 min",
        "Mute Output",
        "---",
        "> Themes",
        "  Graphite [x]",
        "  Cyan Night",
        "  Midnight Blue",
        "  Teal",
        "  Amber",
        "  Crimson",
        "  Violet",
        "  Lime",
        "  Mono",
        "  Light Studio",
        "Recording History",
        "---",
        "About - Orvane Audio",
    };
    EXPECT_EQ (describeMenu (buildSettingsMenu (m.editor())), expected);
}

// A value that matches no entry must leave its submenu without a tick instead of ticking the
// nearest one: 60.5 minutes must not tick "1 h", and 3.5 dB ticks no gain.
TEST (SettingsMenu, TicksCompareTheStoredValueExactly)
{
    using Path = std::vector<std::string>;
    struct Case
    {
        const char* what;
        std::function<void (QuillonProcessor&)> set;
        // The labels leading to the submenu to look at; an empty path means the top level of the
        // menu.
        Path submenu;
        // The ticks expected directly in that submenu, not in those nested below it. In "all
        // flags", OpenGL is on as well, but its entry sits under Performance, so just "Capture
        // Playback" is listed for Settings.
        std::vector<std::string> ticked;
    };
    const Case cases[] = {
        { "keep 45 min", [] (auto& p) { p.recorder.keepMinutes = 45.0; }, { "Settings", "Various", "Keep files" }, {} },
        { "keep 60.5 min", [] (auto& p) { p.recorder.keepMinutes = 60.5; }, { "Settings", "Various", "Keep files" }, {} },
        { "keep 1440 min", [] (auto& p) { p.recorder.keepMinutes = 1440.0; }, { "Settings", "Various", "Keep files" }, { "24 h" } },
        { "gain 3.5 dB", [] (auto& p) { p.displayGain = 3.5f; }, { "Settings", "Display Gain" }, {} },
        { "gain -6 dB", [] (auto& p) { p.displayGain = -6.0f; }, { "Settings", "Display Gain" }, { "-6 dB" } },
        { "theme 12", [] (auto& p) { p.theme = 12; }, { "Themes" }, {} },
        { "theme -1", [] (auto& p) { p.theme = -1; }, { "Themes" }, {} },
        { "theme 9", [] (auto& p) { p.theme = 9; }, { "Themes" }, { "Light Studio" } },
        { "visual mode 7", [] (auto& p) { p.visualMode = 7; }, { "Settings", "Visual" }, {} },
        { "visual mode 0", [] (auto& p) { p.visualMode = 0; }, { "Settings", "Visual" }, { "Stereo (L / R)" } },
        { "32-bit", [] (auto& p) { p.recorder.bitDepth = 32; }, { "Settings", "Format" }, { "WAV 32-bit float" } },
        { "8-bit", [] (auto& p) { p.recorder.bitDepth = 8; }, { "Settings", "Format" }, {} },
        { "24 fps", [] (auto& p) { p.fps = 24; }, { "Settings", "Performance" }, {} },
        { "5 fps", [] (auto& p) { p.fps = 5; }, { "Settings", "Performance" }, { "5" } },
        { "right only", [] (auto& p) { p.inputMode = 3; }, { "Settings", "Input" }, { "Right only" } },
        { "input 4", [] (auto& p) { p.inputMode = 4; }, { "Settings", "Input" }, {} },
        { "15 min loop", [] (auto& p) { p.setDuration (900.0); }, { "Duration" }, { "15 min" } },
        { "45 s loop", [] (auto& p) { p.setDuration (45.0); }, { "Duration" }, {} },
        { "muted, top level", [] (auto& p) { p.muteOutput = true; }, {}, { "Mute Output" } },
        { "muted, Settings", [] (auto& p) { p.muteOutput = true; }, { "Settings" }, { "Mute Output" } },
        { "all flags", [] (auto& p) { p.capturePlayback = true; p.openGL = true; p.autoTrim = false; }, { "Settings" }, { "Capture Playback" } },
        { "OpenGL", [] (auto& p) { p.openGL = true; }, { "Settings", "Performance" }, { "30", "Use OpenGL" } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // A new fixture for each case, so a value set by one cannot leave a tick behind for the
        // next.
        MenuFixture m;
        c.set (m.processor());
        // The menu is built after the setting is changed, because ticks are fixed when it is
        // built.
        EXPECT_EQ (tickedIn (buildSettingsMenu (m.editor()), c.submenu), c.ticked);
    }
}

// The two entries ask different questions: the tick depends on whether a folder is set at all, the
// enabled state on whether it exists as a directory. Hence "Later" and notes.txt are ticked but
// cannot be opened.
TEST (SettingsMenu, TheFolderEntriesFollowTheFolderAsItWasWhenTheMenuWasBuilt)
{
    struct Case
    {
        const char* what;
        juce::File folder;
        bool autoSaveTicked, openEnabled;
    };
    // A juce::File is just a path, so listing notes.txt here does not need the file to exist yet;
    // the loop body writes it before the menu is built.
    for (const auto& c : { Case { "no folder", {}, false, false },
                           Case { "a folder not made yet", home().getChildFile ("Later"), true, false },
                           Case { "a file, not a folder", home().getChildFile ("notes.txt"), true, false },
                           Case { "an existing folder", makeScratchFolder ("Sessions"), true, true } })
    {
        SCOPED_TRACE (c.what);
        home().getChildFile ("notes.txt").replaceWithText ("x");
        MenuFixture m;
        // Replaces the folder the fixture chose; for the first case an empty File means that
        // nothing is recorded to disk.
        m.processor().recorder.setFolder (c.folder);
        const auto menu = buildSettingsMenu (m.editor());
        EXPECT_EQ (findEntry (menu, { "Settings", "Various", "Auto-save to folder" })->isTicked, c.autoSaveTicked);
        EXPECT_EQ (findEntry (menu, { "Settings", "Various", "Open recording folder" })->isEnabled, c.openEnabled);
    }
}

// Checks each pick from both sides: the named key has the new value, and no other saved setting
// moved along with it.
TEST (SettingsMenu, EachEntryChangesItsOneSetting)
{
    using Path = std::vector<std::string>;
    struct Case
    {
        Path path;
        const char* key;
        juce::var value; // in the blob's type
    };
    // Each entry picks a value other than the default, since picking the current one would leave
    // the set of changed keys empty. Durations are stored in minutes, so "3 h" becomes 180.0 and
    // "24 h" becomes 1440.0.
    const Case cases[] = {
        { { "Settings", "Format", "WAV 16-bit" }, "bitDepth", 16 },
        { { "Settings", "Format", "WAV 32-bit float" }, "bitDepth", 32 },
        { { "Settings", "Various", "Auto Trim silence" }, "autoTrim", false },
        { { "Settings", "Various", "Keep files", "5 min" }, "keepMinutes", 5.0 },
        { { "Settings", "Various", "Keep files", "3 h" }, "keepMinutes", 180.0 },
        { { "Settings", "Various", "Keep files", "24 h" }, "keepMinutes", 1440.0 },
        { { "Settings", "Display Gain", "-6 dB" }, "displayGain", -6.0 },
        { { "Settings", "Display Gain", "+24 dB" }, "displayGain", 24.0 },
        { { "Settings", "Visual", "Stereo (L / R)" }, "visualMode", 0 },
        { { "Settings", "Input", "Mono (L+R)" }, "inputMode", 1 },
        { { "Settings", "Input", "Right only" }, "inputMode", 3 },
        { { "Settings", "Capture Playback" }, "capturePlayback", true },
        { { "Settings", "Mute Output" }, "muteOutput", true },
        { { "Mute Output" }, "muteOutput", true },
        { { "Themes", "Cyan Night" }, "theme", 1 },
        { { "Themes", "Light Studio" }, "theme", 9 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.path.back());
        MenuFixture m;
        // Taken before the pick and from the same fixture, so what the fixture itself set up, such
        // as the folder, does not show up as a change.
        const auto before = m.settings();
        pick (m.editor(), c.path);
        const auto after = m.settings();
        // Comparing the whole set catches both failures: an entry that changes nothing gives an
        // empty set, one with a side effect gives an extra key.
        EXPECT_EQ (changedKeys (before, after), std::set<std::string> { c.key });
        EXPECT_EQ (after[c.key], c.value);
    }

    // A flag entry flips its flag back, and both "Mute Output" entries flip the same one.
    MenuFixture m;
    // autoTrim starts on, so two picks take it off and on again; muteOutput below starts off and
    // ends off. Had the two mute entries separate flags, the second pick could not undo the first.
    pick (m.editor(), { "Settings", "Various", "Auto Trim silence" });
    pick (m.editor(), { "Settings", "Various", "Auto Trim silence" });
    EXPECT_TRUE (m.processor().autoTrim.load());
    pick (m.editor(), { "Mute Output" });
    pick (m.editor(), { "Settings", "Mute Output" });
    EXPECT_FALSE (m.processor().muteOutput.load());
}

// These settings also act on the live editor, so the test checks the timer and the OpenGL context
// right after the pick, with no message loop run in between.
TEST (SettingsMenu, FrameRateAndOpenGLEntriesApplyAtOnce)
{
    MenuFixture m;
    // The timer interval is whole milliseconds, 1000 / fps rounded down: 60 gives 16 (from 16.67),
    // 15 gives 66 (from 66.67) and 5 gives exactly 200.
    for (const auto& [label, interval] : { std::pair { "60", 16 }, std::pair { "15", 66 }, std::pair { "5", 200 } })
    {
        pick (m.editor(), { "Settings", "Performance", label });
        EXPECT_EQ (m.processor().fps.load(), juce::String (label).getIntValue());
        EXPECT_EQ (m.editor().getTimerInterval(), interval) << label;
    }

    pick (m.editor(), { "Settings", "Performance", "Use OpenGL" });
    EXPECT_TRUE (m.processor().openGL.load());
    // The context's target is the component it is attached to, and null once it is detached, so
    // this tells a real attachment from a flag that was merely stored.
    EXPECT_EQ (m.editor().openGLContext.getTargetComponent(), &m.editor());
    pick (m.editor(), { "Settings", "Performance", "Use OpenGL" });
    EXPECT_FALSE (m.processor().openGL.load());
    EXPECT_EQ (m.editor().openGLContext.getTargetComponent(), nullptr);
}

TEST (SettingsMenu, ADurationEntryResetsZoomAndSelectionAndRebuildsOnlyForANewLength)
{
    MenuFixture m;
    auto& p = m.processor();
    // Puts the view and the selection away from their resting values, so that the reset is
    // visible. It is called again before the second pick because the first has already cleared
    // them.
    const auto zoomAndSelect = [&] {
        p.viewSeconds = 2.0;
        m.editor().viewStart = 4800.0;
        m.editor().selectionStart = 100;
        m.editor().selectionEnd = 9000;
    };
    // In the resting state viewSeconds 0 stands for the whole loop and -1 at both ends for no
    // selection.
    const auto expectWholeLoopWithoutSelection = [&] {
        EXPECT_EQ (p.viewSeconds.load(), 0.0);
        EXPECT_EQ (m.editor().viewStart, 0.0);
        EXPECT_EQ (m.editor().selectionStart, -1);
        EXPECT_EQ (m.editor().selectionEnd, -1);
    };

    // One second of audio at 48 kHz serves as the witness: whether it survives tells if the loop
    // was rebuilt.
    m.f.capture (48000, sine (0.5f, 0.5f));
    zoomAndSelect();
    pick (m.editor(), { "Duration", "30 sec" }); // the current length: the audio stays
    expectWholeLoopWithoutSelection();
    EXPECT_EQ (quillon::test::written (p.loop), 48000);
    EXPECT_EQ (quillon::snapshotOf (p.loop).length, 30 * 48000);
    // The frame count alone could survive a loop that had been cleared, so a stored sample is
    // checked too.
    EXPECT_NE (quillon::test::storedSample (p.loop, 0, 15), 0.0f);

    zoomAndSelect();
    pick (m.editor(), { "Duration", "2 min" });
    expectWholeLoopWithoutSelection();
    EXPECT_EQ (p.duration.load(), 120.0);
    EXPECT_EQ (quillon::snapshotOf (p.loop).length, 120 * 48000);
    // The new length, 120 * 48000 = 5760000 frames, needs a new loop, and that one starts empty:
    // the captured second is gone.
    EXPECT_EQ (quillon::test::written (p.loop), 0);
}

TEST (SettingsMenu, AutoSaveTogglesBetweenNoFolderAndTheDefaultFolder)
{
    MenuFixture m;
    auto& recorder = m.processor().recorder;
    const auto musicChild = home().getChildFile ("Music").getChildFile ("Quillon");

    // The fixture's folder is set, so this first pick clears it. The chosen folder is not
    // remembered: the second pick goes to the default one instead.
    pick (m.editor(), { "Settings", "Various", "Auto-save to folder" }); // a chosen folder: off
    EXPECT_EQ (recorder.getFolder(), juce::File());
    pick (m.editor(), { "Settings", "Various", "Auto-save to folder" }); // then the default folder
    EXPECT_EQ (recorder.getFolder(), musicChild);
    EXPECT_FALSE (musicChild.exists()); // named, not made

    // The entry acts on the folder as it was when the menu was built.
    recorder.setFolder ({});
    // Built while no folder is set, so the entry's action is fixed as "switch on". Although
    // "Elsewhere" is set before it runs, it sets the default folder and does not switch saving
    // off.
    const auto menu = buildSettingsMenu (m.editor());
    recorder.setFolder (makeScratchFolder ("Elsewhere"));
    findEntry (menu, { "Settings", "Various", "Auto-save to folder" })->action();
    EXPECT_EQ (recorder.getFolder(), musicChild);
}

TEST (SettingsMenu, OpeningEntriesHandTheFolderManualAndPageToTheDesktopUnchanged)
{
    MenuFixture m;
    // Takes the place of the desktop's opener and records its arguments, so nothing really opens.
    // Each round waits for the run before reading them.
    FakeOpener opener (home());

    // A folder whose name a shell would run.
    const auto marker = home().getChildFile ("marker");
    // Both forms of command substitution and both kinds of quotes: passing the name through a
    // shell would create the marker file or alter the name.
    const auto hostile = makeScratchFolder ("Takes $(touch " + marker.getFullPathName() + ") `touch " + marker.getFullPathName() + "` \"q\" 'q'");
    m.processor().recorder.setFolder (hostile);
    pick (m.editor(), { "Settings", "Various", "Open recording folder" });
    ASSERT_TRUE (opener.waitForRun());
    // Joining with "|" shows how the arguments were divided: a path split at its spaces would come
    // out with bars in it and fail the comparison.
    EXPECT_EQ (opener.arguments().joinIntoString ("|").toStdString(), hostile.getFullPathName().toStdString());
    EXPECT_FALSE (marker.exists());
    opener.release();

    pick (m.editor(), { "Settings", "Open Online Manual" });
    ASSERT_TRUE (opener.waitForRun());
    // The manual is handed over as a file URL, not as a plain path, and the file must be there by
    // the time it is opened.
    EXPECT_EQ (opener.arguments().joinIntoString ("|").toStdString(), juce::URL (quillon::manualFile()).toString (false).toStdString());
    EXPECT_TRUE (quillon::manualFile().existsAsFile());
    opener.release();

    pick (m.editor(), { "About - Orvane Audio" });
    ASSERT_TRUE (opener.waitForRun());
    EXPECT_EQ (opener.arguments().joinIntoString ("|").toStdString(), std::string (quillon::socialPageUrl));
    EXPECT_TRUE (juce::String (quillon::socialPageUrl).startsWith ("https://"));
}

// A menu can outlive its editor, so its actions must notice that the editor is gone before they
// touch it.
TEST (SettingsMenu, ActionsOfAClosedEditorsMenuDoNothing)
{
    FakeOpener opener (home()); // never run: the real one must not be either
    auto m = std::make_unique<MenuFixture>();
    const auto menu = buildSettingsMenu (m->editor());
    const auto before = m->settings();
    // Destroys the editor but keeps the processor, so the settings can still be read and compared
    // afterwards.
    m->f.editor.reset();

    // Every entry, the way the framework would run one picked after the window closed.
    std::function<void (const juce::PopupMenu&)> pickAll = [&] (const juce::PopupMenu& submenu) {
        for (juce::PopupMenu::MenuItemIterator it (submenu); it.next();)
        {
            // Submenus are entered first; headers and separators have no action and fall through
            // both branches.
            if (it.getItem().subMenu != nullptr)
                pickAll (*it.getItem().subMenu);
            else if (it.getItem().action != nullptr)
                it.getItem().action();
        }
    };
    pickAll (menu);

    // Three effects are ruled out: a changed setting here, a manual written to disk below, and a
    // started opener through the fake one above.
    EXPECT_TRUE (m->settings().isEquivalentTo (before));
    EXPECT_FALSE (quillon::manualFile().exists());
}

TEST (SettingsMenu, AnEditorThatIsNotOnScreenOpensNoMenu)
{
    MenuFixture m;
    // The fixture never puts the editor on the desktop, so it is not showing and there is no
    // window for a menu to belong to.
    m.editor().showSettingsMenu();
    // dismissAllActiveMenus() returns whether a menu was open, so it serves as the check and would
    // also close a stray menu before the next test.
    EXPECT_FALSE (juce::PopupMenu::dismissAllActiveMenus());
}
