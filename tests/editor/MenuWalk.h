#pragma once

#include "editor/QuillonEditor.h"
#include "editor/SettingsMenu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quillon::test
{
// The settings menu as lines, one per entry, indented by two spaces per submenu level: "# " for a
// header, "---" for a separator, "> " before a submenu's name, " [x]" after a ticked entry,
// " (off)" after a disabled one and " (no action)" after a selectable entry without an action.
inline void describeMenu (const juce::PopupMenu& menu, std::vector<std::string>& lines, const std::string& indent = {})
{
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        std::string line = indent;
        if (item.isSeparator)
            line += "---";
        else if (item.isSectionHeader)
            line += "# " + item.text.toStdString();
        else
        {
            line += (item.subMenu != nullptr ? "> " : "") + item.text.toStdString();
            if (item.isTicked)
                line += " [x]";
            if (! item.isEnabled)
                line += " (off)";
            if (item.subMenu == nullptr && item.action == nullptr)
                line += " (no action)";
        }
        lines.push_back (line);
        if (item.subMenu != nullptr)
            describeMenu (*item.subMenu, lines, indent + "  ");
    }
}

inline std::vector<std::string> describeMenu (const juce::PopupMenu& menu)
{
    std::vector<std::string> lines;
    describeMenu (menu, lines);
    return lines;
}

// The entry reached through submenus by their texts, e.g. { "Settings", "Visual", "Stereo (L / R)" }.
inline const juce::PopupMenu::Item* findEntry (const juce::PopupMenu& menu, std::vector<std::string> path)
{
    const auto* current = &menu;
    for (size_t level = 0; level < path.size(); ++level)
    {
        const juce::PopupMenu::Item* found = nullptr;
        for (juce::PopupMenu::MenuItemIterator it (*current); it.next();)
            if (! it.getItem().isSectionHeader && it.getItem().text.toStdString() == path[level])
            {
                found = &it.getItem();
                break;
            }
        if (found == nullptr || level + 1 == path.size())
            return found;
        if (found->subMenu == nullptr)
            return nullptr;
        current = found->subMenu.get();
    }
    return nullptr;
}

// The texts of the ticked entries directly in the submenu at path.
inline std::vector<std::string> tickedIn (const juce::PopupMenu& menu, std::vector<std::string> path)
{
    std::vector<std::string> ticked;
    const auto* submenu = path.empty() ? &menu : findEntry (menu, path)->subMenu.get();
    for (juce::PopupMenu::MenuItemIterator it (*submenu); it.next();)
        if (it.getItem().isTicked)
            ticked.push_back (it.getItem().text.toStdString());
    return ticked;
}

// Picks the entry at path in a menu built now, the way the framework runs it after the menu closed.
inline void pick (QuillonEditor& editor, std::vector<std::string> path)
{
    const auto menu = buildSettingsMenu (editor);
    const auto* entry = findEntry (menu, path);
    ASSERT_NE (entry, nullptr) << path.back();
    ASSERT_TRUE (entry->action != nullptr) << path.back();
    entry->action();
}
} // namespace quillon::test
