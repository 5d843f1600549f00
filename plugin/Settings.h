#pragma once

#include "recorder/DiskRecorder.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <array>
#include <cstddef>

// The settings of an instance: the one place that names each setting's key in the saved state,
// its default and the choices the settings menu offers for it, each value beside its label. The
// members that hold the settings (in QuillonProcessor and its DiskRecorder) start from these
// defaults; plugin/SavedSettings.h binds each setting to its member for the state hooks, and the
// menu (editor/SettingsMenu.cpp) lists the choices. docs/architecture.md says how to add one.
namespace quillon::settings
{
// One entry of a setting's list in the menu: the value in the type of its member (the menu ticks
// the entry whose value equals the stored one exactly) and the text the entry shows.
template <typename Value>
struct Choice
{
    Value value;
    const char* label;
};

template <typename Value, std::size_t numChoices = 0>
struct Setting
{
    using ValueType = Value;

    const char* key;
    // What a new instance starts with, and what a restore takes for a missing key.
    Value byDefault;
    // The menu's list, in menu order; none for a flag or a setting the menu sets otherwise.
    std::array<Choice<Value>, numChoices> choices {};
};

// A setting and its menu list, counted by the compiler.
template <typename Value, std::size_t numChoices>
constexpr Setting<Value, numChoices> withChoices (const char* key, Value byDefault, const Choice<Value> (&choices)[numChoices])
{
    Setting<Value, numChoices> setting { key, byDefault };
    std::copy (choices, choices + numChoices, setting.choices.begin());
    return setting;
}

// The type of the state blob's tree.
inline constexpr const char* stateType = "Quillon";

// The recording folder: a new instance records into defaultRecordingFolder(), a restore without a
// folder records nowhere.
inline constexpr Setting<const char*> folder { "folder", "" };

inline constexpr auto keepMinutes = withChoices ("keepMinutes", DiskRecorder::defaultKeepMinutes,
                                                 { { 5.0, "5 min" },
                                                   { 10.0, "10 min" },
                                                   { 30.0, "30 min" },
                                                   { 60.0, "1 h" },
                                                   { 180.0, "3 h" },
                                                   { 720.0, "12 h" },
                                                   { 1440.0, "24 h" } });
inline constexpr auto bitDepth = withChoices ("bitDepth", DiskRecorder::defaultBitDepth,
                                              { { 16, "WAV 16-bit" }, { 24, "WAV 24-bit" }, { 32, "WAV 32-bit float" } });
inline constexpr Setting<double> viewSeconds { "viewSeconds", 0.0 }; // 0 shows the whole loop
inline constexpr Setting<int> uiW { "uiW", 1600 };
inline constexpr Setting<int> uiH { "uiH", 120 };
inline constexpr auto duration = withChoices ("duration", 30.0,
                                              { { 30.0, "30 sec" },
                                                { 60.0, "1 min" },
                                                { 120.0, "2 min" },
                                                { 300.0, "5 min" },
                                                { 600.0, "10 min" },
                                                { 900.0, "15 min" } });
inline constexpr Setting<bool> muteOutput { "muteOutput", false };
inline constexpr Setting<bool> capturePlayback { "capturePlayback", false };
inline constexpr Setting<bool> autoTrim { "autoTrim", true };
inline constexpr auto inputMode = withChoices ("inputMode", 0,
                                               { { 0, "Stereo" }, { 1, "Mono (L+R)" }, { 2, "Left only" }, { 3, "Right only" } });
inline constexpr auto fps = withChoices ("fps", 30, { { 60, "60" }, { 30, "30" }, { 20, "20" }, { 15, "15" }, { 10, "10" }, { 5, "5" } });
inline constexpr Setting<bool> openGL { "openGL", false };
inline constexpr Setting<int> theme { "theme", 0 }; // an index of the theme table (editor/Themes.h), which names them
inline constexpr auto visualMode = withChoices ("visualMode", 1, { { 1, "Mono (single wave)" }, { 0, "Stereo (L / R)" } });
inline constexpr auto displayGain = withChoices ("displayGain", 0.0f,
                                                 { { -6.0f, "-6 dB" },
                                                   { 0.0f, "0 dB" },
                                                   { 6.0f, "+6 dB" },
                                                   { 12.0f, "+12 dB" },
                                                   { 18.0f, "+18 dB" },
                                                   { 24.0f, "+24 dB" } });

// The longest loop the menu offers, in seconds.
inline constexpr double longestDuration =
    std::max_element (duration.choices.begin(), duration.choices.end(), [] (const auto& a, const auto& b) {
        return a.value < b.value;
    })->value;

// The Music folder's "Quillon" child, where a new instance records; none (recording off) when
// the system names no Music folder.
juce::File defaultRecordingFolder();
} // namespace quillon::settings
