#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace quillon
{
class QuillonEditor;

// The right-click settings menu of an editor, as the current settings make it: the lists and flags
// of the settings table (plugin/Settings.h) and a few actions. Each entry carries its action,
// which does nothing once the editor is gone. Message thread.
juce::PopupMenu buildSettingsMenu (QuillonEditor& editor);
} // namespace quillon
