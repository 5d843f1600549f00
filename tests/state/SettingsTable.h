#pragma once

#include "plugin/QuillonProcessor.h"

#include <array>

namespace quillon::test
{
// The 16 settings in the order of the blob, each with the value a load gives it when the key is
// missing and a value away from that, in the type it is stored as.
struct SettingRow
{
    const char* key;
    juce::var loadDefault;
    juce::var changed;
};

inline const std::array<SettingRow, 16>& settingRows()
{
    static const std::array<SettingRow, 16> rows { {
        { "folder", "", "/home/producer/Music/Quillon takes" },
        { "keepMinutes", 10.0, 45.5 },
        { "bitDepth", 24, 16 },
        { "viewSeconds", 0.0, 12.25 },
        { "uiW", 1600, 1024 },
        { "uiH", 120, 360 },
        { "duration", 30.0, 120.0 },
        { "muteOutput", false, true },
        { "capturePlayback", false, true },
        { "autoTrim", true, false },
        { "inputMode", 0, 2 },
        { "fps", 30, 60 },
        { "openGL", false, true },
        { "theme", 0, 3 },
        { "visualMode", 1, 0 },
        { "displayGain", 0.0, -6.5 },
    } };
    return rows;
}

// A "Quillon" tree of one column of the table.
inline juce::ValueTree settingsTree (juce::var SettingRow::*column)
{
    juce::ValueTree tree ("Quillon");
    for (const auto& row : settingRows())
        tree.setProperty (row.key, row.*column, nullptr);
    return tree;
}

// Stores the settings of a "Quillon" tree of all 16 into a processor member by member, the way the
// editor and the menu change them.
inline void storeSettings (QuillonProcessor& p, const juce::ValueTree& tree)
{
    p.recorder.setFolder (tree["folder"].toString().isEmpty() ? juce::File() : juce::File (tree["folder"].toString()));
    p.recorder.keepMinutes = (double) tree["keepMinutes"];
    p.recorder.bitDepth = (int) tree["bitDepth"];
    p.viewSeconds = (double) tree["viewSeconds"];
    p.uiW = (int) tree["uiW"];
    p.uiH = (int) tree["uiH"];
    p.setDuration ((double) tree["duration"]);
    p.muteOutput = (bool) tree["muteOutput"];
    p.capturePlayback = (bool) tree["capturePlayback"];
    p.autoTrim = (bool) tree["autoTrim"];
    p.inputMode = (int) tree["inputMode"];
    p.fps = (int) tree["fps"];
    p.openGL = (bool) tree["openGL"];
    p.theme = (int) tree["theme"];
    p.visualMode = (int) tree["visualMode"];
    p.displayGain = (float) (double) tree["displayGain"];
}
} // namespace quillon::test
