// The right-click settings menu, from which every setting is changed. It is built afresh from the
// current settings on every opening, over the editor's public side.
#include "editor/SettingsMenu.h"
#include "editor/HistoryView.h"
#include "editor/Manual.h"
#include "editor/QuillonEditor.h"
#include "editor/Themes.h"
#include "platform/DesktopLauncher.h"
#include "platform/UserFolders.h"
#include "plugin/SavedSettings.h"
#include "plugin/Settings.h"

#include <functional>

namespace quillon
{
namespace
{
using Editor = QuillonEditor;

// An action that runs only while the editor is still open. The menu, and the folder chooser after
// it, can outlive the editor (a host closes the window meanwhile): a late pick then does nothing.
std::function<void()> whileOpen (Editor& editor, std::function<void (Editor&)> action)
{
    return [open = juce::Component::SafePointer<Editor> (&editor), action = std::move (action)] {
        if (auto* e = open.getComponent())
            action (*e);
    };
}

// An entry that changes settings: besides running only while the editor is open, it lets the host
// know when the saved state changed, so that the host marks its project as modified.
std::function<void()> changing (Editor& editor, std::function<void (Editor&)> action)
{
    return whileOpen (editor, [action = std::move (action)] (Editor& e) { e.processor.changeSettings ([&] { action (e); }); });
}

// A flag entry: ticked while the flag is set; picking it loads the flag and then exchanges it with
// its negation, then runs `then`.
template <const auto& flag>
void addFlag (juce::PopupMenu& menu, Editor& editor, const juce::String& label, void (*then) (Editor&) = nullptr)
{
    menu.addItem (label, true, settings::memberIn<flag> (editor.processor).load(), changing (editor, [then] (Editor& e) {
                      auto& member = settings::memberIn<flag> (e.processor);
                      member.exchange (! member.load());
                      if (then != nullptr)
                          then (e);
                  }));
}

// The entries of a setting's list, with the labels of the settings table: the one whose value the
// setting holds exactly is ticked; picking one stores its value, then runs `then`.
template <const auto& setting>
void addChoices (juce::PopupMenu& menu, Editor& editor, void (*then) (Editor&) = nullptr)
{
    const auto current = settings::memberIn<setting> (editor.processor).load();
    for (const auto& choice : setting.choices)
        menu.addItem (choice.label, true, current == choice.value, changing (editor, [value = choice.value, then] (Editor& e) {
                          settings::memberIn<setting> (e.processor).store (value);
                          if (then != nullptr)
                              then (e);
                      }));
}

template <const auto& setting>
juce::PopupMenu choicesOf (Editor& editor, void (*then) (Editor&) = nullptr)
{
    juce::PopupMenu menu;
    addChoices<setting> (menu, editor, then);
    return menu;
}

void repaint (Editor& e) { e.repaint(); }

// Both "Mute Output" entries; the strip shows the mute state.
void addMuteOutput (juce::PopupMenu& menu, Editor& editor) { addFlag<settings::muteOutput> (menu, editor, "Mute Output", repaint); }

void toggleAutoSave (Editor& e, const juce::File& folderWhenBuilt)
{
    // Between no folder and the default one; a folder chosen earlier is not brought back.
    e.processor.recorder.setFolder (folderWhenBuilt == juce::File() ? settings::defaultRecordingFolder() : juce::File());
}

void openRecordingFolder (const juce::File& folderWhenBuilt)
{
    if (quillon::platform::isExistingDirectory (folderWhenBuilt))
        quillon::platform::openInDesktop (folderWhenBuilt.getFullPathName());
}

void pickDuration (Editor& e, double seconds)
{
    // The view and the selection start over even when the loop keeps its length.
    e.processor.setDuration (seconds);
    e.showWholeLoop();
}

juce::PopupMenu settingsSubmenu (Editor& editor, const juce::File& folder)
{
    juce::PopupMenu various;
    addFlag<settings::autoTrim> (various, editor, "Auto Trim silence");
    various.addItem ("Auto-save to folder", true, folder != juce::File(),
                     changing (editor, [folder] (Editor& e) { toggleAutoSave (e, folder); }));
    various.addSubMenu ("Keep files", choicesOf<settings::keepMinutes> (editor));
    various.addItem ("Open recording folder", quillon::platform::isExistingDirectory (folder), false,
                     whileOpen (editor, [folder] (Editor&) { openRecordingFolder (folder); }));

    juce::PopupMenu performance;
    performance.addSectionHeader ("Waveform FPS:");
    addChoices<settings::fps> (performance, editor, [] (Editor& e) { e.updateTimerRate(); });
    performance.addSeparator();
    addFlag<settings::openGL> (performance, editor, "Use OpenGL", [] (Editor& e) { e.updateOpenGL(); });

    juce::PopupMenu menu;
    menu.addSectionHeader ("File");
    menu.addItem ("Set Recording Path...", true, false, whileOpen (editor, [] (Editor& e) { e.chooseRecordingFolder(); }));
    menu.addSubMenu ("Format", choicesOf<settings::bitDepth> (editor));
    menu.addSubMenu ("Various", various);
    menu.addSectionHeader ("Display");
    menu.addSubMenu ("Performance", performance);
    menu.addSubMenu ("Display Gain", choicesOf<settings::displayGain> (editor, repaint));
    menu.addSubMenu ("Visual", choicesOf<settings::visualMode> (editor, repaint));
    menu.addSubMenu ("Input", choicesOf<settings::inputMode> (editor));
    menu.addSectionHeader ("Recording");
    addFlag<settings::capturePlayback> (menu, editor, "Capture Playback");
    addMuteOutput (menu, editor);
    menu.addSeparator();
    menu.addItem ("Open Online Manual", true, false, whileOpen (editor, [] (Editor&) { quillon::openManual(); }));
    return menu;
}

// The loop lengths: picked through setDuration, which keeps the loop when the length is the same.
juce::PopupMenu durationsMenu (Editor& editor)
{
    juce::PopupMenu menu;
    const double current = editor.processor.duration.load();
    for (const auto& choice : settings::duration.choices)
        menu.addItem (choice.label, true, current == choice.value,
                      changing (editor, [seconds = choice.value] (Editor& e) { pickDuration (e, seconds); }));
    return menu;
}

// The themes by their names in the theme table.
juce::PopupMenu themesMenu (Editor& editor)
{
    juce::PopupMenu menu;
    const int current = editor.processor.theme.load();
    for (size_t index = 0; index < themeTable.size(); ++index)
        menu.addItem (themeTable[index].name, true, current == (int) index, changing (editor, [index] (Editor& e) {
                          settings::memberIn<settings::theme> (e.processor).store ((int) index);
                          e.repaint();
                      }));
    return menu;
}
} // namespace

juce::PopupMenu buildSettingsMenu (QuillonEditor& editor)
{
    // Every tick and enabled state shows the settings as they are now; the folder is read once,
    // and the entries that act on it keep this copy.
    const auto folder = editor.processor.recorder.getFolder();

    juce::PopupMenu menu;
    menu.addSectionHeader ("Sampler");
    menu.addSubMenu ("Settings", settingsSubmenu (editor, folder));
    menu.addSubMenu ("Duration", durationsMenu (editor));
    addMuteOutput (menu, editor);
    menu.addSeparator();
    menu.addSubMenu ("Themes", themesMenu (editor));
    // A view of this window, not a setting: nothing for the host to save.
    juce::PopupMenu::Item history ("Recording History");
    history.setTicked (editor.historyView->isShown())
        .setAction (whileOpen (editor, [] (Editor& e) { e.historyView->setShown (! e.historyView->isShown()); }));
    history.shortcutKeyDescription = juce::String::charToString (quillon::HistoryView::switchKey).toUpperCase();
    menu.addItem (std::move (history));
    menu.addSeparator();
    menu.addItem ("About - Orvane Audio", true, false, whileOpen (editor, [] (Editor&) { quillon::openSocialPage(); }));
    return menu;
}
} // namespace quillon
