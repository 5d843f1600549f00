// The right-click settings menu, from which every setting is changed. It is built afresh from the
// current settings on every opening; each entry carries its own action.
#include "editor/HistoryView.h"
#include "editor/Manual.h"
#include "editor/QuillonEditor.h"
#include "editor/Themes.h"
#include "platform/DesktopLauncher.h"
#include "platform/UserFolders.h"
#include "plugin/Settings.h"

#include <array>
#include <functional>

namespace quillon
{
namespace
{
namespace choices = quillon::settings::choices;
using Editor = QuillonEditor;

constexpr std::array<const char*, 4> inputModeNames { "Stereo", "Mono (L+R)", "Left only", "Right only" };

juce::String formatLabel (int bits)
{
    return bits == 32 ? juce::String ("WAV 32-bit float") : "WAV " + juce::String (bits) + "-bit";
}

juce::String keepLabel (double minutes)
{
    return minutes < 60.0 ? juce::String ((int) minutes) + " min" : juce::String ((int) (minutes / 60.0)) + " h";
}

juce::String durationLabel (double seconds)
{
    return seconds < 60.0 ? juce::String ((int) seconds) + " sec" : juce::String ((int) (seconds / 60.0)) + " min";
}

juce::String gainLabel (float decibels)
{
    return (decibels > 0.0f ? "+" : "") + juce::String ((int) decibels) + " dB";
}

juce::String visualModeLabel (int mode)
{
    return mode == 1 ? "Mono (single wave)" : "Stereo (L / R)";
}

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

// A flag entry: a load of the flag and then an exchange with its negation.
void flip (std::atomic<bool>& flag)
{
    flag.exchange (! flag.load());
}

// Both "Mute Output" entries; the strip shows the mute state.
std::function<void()> toggleMute (Editor& editor)
{
    return changing (editor, [] (Editor& e) {
        flip (e.processor.muteOutput);
        e.repaint();
    });
}

void chooseRecordingFolder (Editor& e)
{
    const auto current = e.processor.recorder.getFolder();
    // An empty pattern lets the framework accept every file; the flags make it a folder picker.
    // The new chooser replaces (and so destroys) the previous one.
    e.folderChooser = std::make_unique<juce::FileChooser> ("Recording path", current, juce::String(), true);
    e.folderChooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories,
                                  [open = juce::Component::SafePointer<Editor> (&e)] (const juce::FileChooser& chooser) {
                                      const auto chosen = chooser.getResult();
                                      // Cancelled: an empty result, nothing changes.
                                      if (open != nullptr && chosen.getFullPathName().isNotEmpty())
                                          open->processor.changeSettings ([&] { open->processor.recorder.setFolder (chosen); });
                                  });
}

void toggleAutoSave (Editor& e, const juce::File& folderWhenBuilt)
{
    // Between no folder and the default one; a folder chosen earlier is not brought back.
    e.processor.recorder.setFolder (folderWhenBuilt == juce::File() ? quillon::settings::defaultRecordingFolder() : juce::File());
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
    e.processor.viewSeconds.store (0.0);
    e.viewStart = 0.0;
    e.selectionStart = e.selectionEnd = -1;
    e.repaint();
}

juce::PopupMenu settingsSubmenu (Editor& editor, const juce::File& folder)
{
    auto& p = editor.processor;
    auto& recorder = p.recorder;

    juce::PopupMenu format;
    for (const int bits : choices::bitDepth)
        format.addItem (formatLabel (bits), true, recorder.bitDepth.load() == bits,
                        changing (editor, [bits] (Editor& e) { e.processor.recorder.bitDepth.store (bits); }));

    juce::PopupMenu keepFiles;
    for (const double minutes : choices::keepMinutes)
        keepFiles.addItem (keepLabel (minutes), true, recorder.keepMinutes.load() == minutes,
                           changing (editor, [minutes] (Editor& e) { e.processor.recorder.keepMinutes.store (minutes); }));

    juce::PopupMenu various;
    various.addItem ("Auto Trim silence", true, p.autoTrim.load(), changing (editor, [] (Editor& e) { flip (e.processor.autoTrim); }));
    various.addItem ("Auto-save to folder", true, folder != juce::File(),
                     changing (editor, [folder] (Editor& e) { toggleAutoSave (e, folder); }));
    various.addSubMenu ("Keep files", keepFiles);
    various.addItem ("Open recording folder", quillon::platform::isExistingDirectory (folder), false,
                     whileOpen (editor, [folder] (Editor&) { openRecordingFolder (folder); }));

    juce::PopupMenu performance;
    performance.addSectionHeader ("Waveform FPS:");
    for (const int rate : choices::fps)
        performance.addItem (juce::String (rate), true, p.fps.load() == rate, changing (editor, [rate] (Editor& e) {
                                 e.processor.fps.store (rate);
                                 e.updateTimerRate();
                             }));
    performance.addSeparator();
    performance.addItem ("Use OpenGL", true, p.openGL.load(), changing (editor, [] (Editor& e) {
                             flip (e.processor.openGL);
                             e.updateOpenGL();
                         }));

    juce::PopupMenu gain;
    for (const float decibels : choices::displayGain)
        gain.addItem (gainLabel (decibels), true, p.displayGain.load() == decibels, changing (editor, [decibels] (Editor& e) {
                          e.processor.displayGain.store (decibels);
                          e.repaint();
                      }));

    juce::PopupMenu visual;
    for (const int mode : choices::visualMode)
        visual.addItem (visualModeLabel (mode), true, p.visualMode.load() == mode, changing (editor, [mode] (Editor& e) {
                            e.processor.visualMode.store (mode);
                            e.repaint();
                        }));

    juce::PopupMenu input;
    for (const int mode : choices::inputMode)
        input.addItem (inputModeNames[(size_t) mode], true, p.inputMode.load() == mode,
                       changing (editor, [mode] (Editor& e) { e.processor.inputMode.store (mode); }));

    juce::PopupMenu settings;
    settings.addSectionHeader ("File");
    settings.addItem ("Set Recording Path...", true, false, whileOpen (editor, chooseRecordingFolder));
    settings.addSubMenu ("Format", format);
    settings.addSubMenu ("Various", various);
    settings.addSectionHeader ("Display");
    settings.addSubMenu ("Performance", performance);
    settings.addSubMenu ("Display Gain", gain);
    settings.addSubMenu ("Visual", visual);
    settings.addSubMenu ("Input", input);
    settings.addSectionHeader ("Recording");
    settings.addItem ("Capture Playback", true, p.capturePlayback.load(),
                      changing (editor, [] (Editor& e) { flip (e.processor.capturePlayback); }));
    settings.addItem ("Mute Output", true, p.muteOutput.load(), toggleMute (editor));
    settings.addSeparator();
    settings.addItem ("Open Online Manual", true, false, whileOpen (editor, [] (Editor&) { quillon::openManual(); }));
    return settings;
}
} // namespace

juce::PopupMenu QuillonEditor::buildSettingsMenu()
{
    // Every tick and enabled state shows the settings as they are now; the folder is read once,
    // and the entries that act on it keep this copy.
    const auto folder = processor.recorder.getFolder();

    juce::PopupMenu durations;
    for (const double seconds : choices::duration)
        durations.addItem (durationLabel (seconds), true, processor.duration.load() == seconds,
                           changing (*this, [seconds] (Editor& e) { pickDuration (e, seconds); }));

    juce::PopupMenu themes;
    for (size_t index = 0; index < themeTable.size(); ++index)
        themes.addItem (themeTable[index].name, true, processor.theme.load() == (int) index,
                        changing (*this, [index] (Editor& e) {
                            e.processor.theme.store ((int) index);
                            e.repaint();
                        }));

    juce::PopupMenu menu;
    menu.addSectionHeader ("Sampler");
    menu.addSubMenu ("Settings", settingsSubmenu (*this, folder));
    menu.addSubMenu ("Duration", durations);
    menu.addItem ("Mute Output", true, processor.muteOutput.load(), toggleMute (*this));
    menu.addSeparator();
    menu.addSubMenu ("Themes", themes);
    // A view of this window, not a setting: nothing for the host to save.
    juce::PopupMenu::Item history ("Recording History");
    history.setTicked (historyView->isShown())
        .setAction (whileOpen (*this, [] (Editor& e) { e.historyView->setShown (! e.historyView->isShown()); }));
    history.shortcutKeyDescription = juce::String::charToString (quillon::HistoryView::switchKey).toUpperCase();
    menu.addItem (std::move (history));
    menu.addSeparator();
    menu.addItem ("About - Orvane Audio", true, false, whileOpen (*this, [] (Editor&) { quillon::openSocialPage(); }));
    return menu;
}

void QuillonEditor::showSettingsMenu()
{
    // A press reaches only a window on screen; an editor that is not showing has nowhere to open
    // the menu.
    if (! isShowing())
        return;
    // At the pointer; the framework runs a picked entry's action after the menu has closed, and
    // none at all once this editor is gone.
    buildSettingsMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this).withMousePosition().withDeletionCheck (*this));
}
} // namespace quillon
