#pragma once

#include "plugin/QuillonProcessor.h"
#include "plugin/SavedSettings.h"
#include "plugin/Settings.h"

#include <array>
#include <tuple>
#include <type_traits>
#include <utility>

namespace quillon::test
{
// Every setting in the order of the blob, each with the value a load gives it when the key is
// missing and a value away from that, in the type it is stored as.
struct SettingRow
{
    template <typename Value, std::size_t numChoices>
    SettingRow (const settings::Setting<Value, numChoices>& setting, juce::var changedValue)
        : key (setting.key), loadDefault (settings::asStored (setting.byDefault)), changed (std::move (changedValue))
    {
    }

    juce::Identifier key;
    juce::var loadDefault;
    juce::var changed;
};

inline const auto& settingRows()
{
    namespace s = settings;
    static const auto rows = std::to_array<SettingRow> ({
        { s::folder, "/home/producer/Music/Quillon takes" },
        { s::keepMinutes, 45.5 },
        { s::bitDepth, 16 },
        { s::viewSeconds, 12.25 },
        { s::uiW, 1024 },
        { s::uiH, 360 },
        { s::duration, 120.0 },
        { s::muteOutput, true },
        { s::capturePlayback, true },
        { s::autoTrim, false },
        { s::inputMode, 2 },
        { s::fps, 60 },
        { s::openGL, true },
        { s::theme, 3 },
        { s::visualMode, 0 },
        { s::displayGain, -6.5 },
    });
    static_assert (std::tuple_size_v<std::remove_cvref_t<decltype (rows)>> == settings::table.size(),
                   "one row for every setting of the blob");
    return rows;
}

// A "Quillon" tree of one column of the table.
inline juce::ValueTree settingsTree (juce::var SettingRow::* column)
{
    juce::ValueTree tree ("Quillon");
    for (const auto& row : settingRows())
        tree.setProperty (row.key, row.*column, nullptr);
    return tree;
}

// Stores the settings of a "Quillon" tree of all of them into a processor member by member, the
// way the editor and the menu change them.
inline void storeSettings (QuillonProcessor& p, const juce::ValueTree& tree)
{
    namespace s = settings;
    const auto folder = tree[s::folder.key].toString();
    p.recorder.setFolder (folder.isEmpty() ? juce::File() : juce::File (folder));
    p.recorder.keepMinutes = (double) tree[s::keepMinutes.key];
    p.recorder.bitDepth = (int) tree[s::bitDepth.key];
    p.viewSeconds = (double) tree[s::viewSeconds.key];
    p.uiW = (int) tree[s::uiW.key];
    p.uiH = (int) tree[s::uiH.key];
    p.setDuration ((double) tree[s::duration.key]);
    p.muteOutput = (bool) tree[s::muteOutput.key];
    p.capturePlayback = (bool) tree[s::capturePlayback.key];
    p.autoTrim = (bool) tree[s::autoTrim.key];
    p.inputMode = (int) tree[s::inputMode.key];
    p.fps = (int) tree[s::fps.key];
    p.openGL = (bool) tree[s::openGL.key];
    p.theme = (int) tree[s::theme.key];
    p.visualMode = (int) tree[s::visualMode.key];
    p.displayGain = (float) (double) tree[s::displayGain.key];
}
} // namespace quillon::test
