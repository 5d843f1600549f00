#pragma once

#include <juce_core/juce_core.h>

#include <array>

namespace quillon
{
class QuillonProcessor;
}

// The settings of an instance: the one place that names each setting's key and default and says
// how it travels in the saved state. The members that hold the settings (in QuillonProcessor and
// its DiskRecorder) start from these defaults; the state hooks loop over the table.
namespace quillon::settings
{
// What a new instance starts with, and what a restore takes for a missing key. The folder is the
// one setting without a constant here: a new instance records into defaultRecordingFolder(), a
// restore without a folder records nowhere.
namespace defaults
{
inline constexpr double keepMinutes = 10.0;
inline constexpr int bitDepth = 24;
inline constexpr double viewSeconds = 0.0;
inline constexpr int uiW = 1600;
inline constexpr int uiH = 120;
inline constexpr double duration = 30.0;
inline constexpr bool muteOutput = false;
inline constexpr bool capturePlayback = false;
inline constexpr bool autoTrim = true;
inline constexpr int inputMode = 0;
inline constexpr int fps = 30;
inline constexpr bool openGL = false;
inline constexpr int theme = 0;
inline constexpr int visualMode = 1;
inline constexpr float displayGain = 0.0f;
} // namespace defaults

// The values the settings menu offers, in menu order, each in the type of its member (the menu
// ticks the entry whose value equals the stored one exactly).
namespace choices
{
inline constexpr std::array<int, 3> bitDepth { 16, 24, 32 };
inline constexpr std::array<double, 7> keepMinutes { 5.0, 10.0, 30.0, 60.0, 180.0, 720.0, 1440.0 };
inline constexpr std::array<int, 6> fps { 60, 30, 20, 15, 10, 5 };
inline constexpr std::array<float, 6> displayGain { -6.0f, 0.0f, 6.0f, 12.0f, 18.0f, 24.0f };
inline constexpr std::array<int, 2> visualMode { 1, 0 };
inline constexpr std::array<int, 4> inputMode { 0, 1, 2, 3 };
inline constexpr std::array<double, 6> duration { 30.0, 60.0, 120.0, 300.0, 600.0, 900.0 };
} // namespace choices

// The Music folder's "Quillon" child, where a new instance records; none (recording off) when
// the system names no Music folder.
juce::File defaultRecordingFolder();

// One setting as the state blob holds it.
struct Setting
{
    juce::Identifier key;
    juce::var loadDefault; // in the type the blob stores
    // Reads the member into the blob's type, and stores a restored value (or the load default)
    // converted to the member's type. Null for the folder and the duration, which the state hooks
    // handle themselves: the folder goes through the recorder's lock and may be refused, the
    // duration is applied later on the message thread.
    juce::var (*save) (QuillonProcessor&);
    void (*load) (QuillonProcessor&, const juce::var&);
};

extern const Setting folder, keepMinutes, bitDepth, viewSeconds, uiW, uiH, duration, muteOutput,
    capturePlayback, autoTrim, inputMode, fps, openGL, theme, visualMode, displayGain;

// Every setting, in the order of the blob.
extern const std::array<const Setting*, 16> table;
} // namespace quillon::settings
