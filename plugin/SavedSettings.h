#pragma once

#include "plugin/QuillonProcessor.h"
#include "plugin/SettingValues.h"
#include "plugin/Settings.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <type_traits>

// The settings of plugin/Settings.h bound to the atomic members that hold them, and the state
// blob's table of them, which the state hooks loop over.
namespace quillon::settings
{
// The atomic member of the processor or of its recorder that holds a setting. None for the folder
// and the duration, which the state hooks handle themselves: the folder goes through the
// recorder's lock and may be refused, the duration is applied later on the message thread.
template <const auto& setting>
inline constexpr auto heldIn = nullptr;

template <>
inline constexpr auto heldIn<keepMinutes> = &DiskRecorder::keepMinutes;
template <>
inline constexpr auto heldIn<bitDepth> = &DiskRecorder::bitDepth;
template <>
inline constexpr auto heldIn<viewSeconds> = &QuillonProcessor::viewSeconds;
template <>
inline constexpr auto heldIn<uiW> = &QuillonProcessor::uiW;
template <>
inline constexpr auto heldIn<uiH> = &QuillonProcessor::uiH;
template <>
inline constexpr auto heldIn<muteOutput> = &QuillonProcessor::muteOutput;
template <>
inline constexpr auto heldIn<capturePlayback> = &QuillonProcessor::capturePlayback;
template <>
inline constexpr auto heldIn<autoTrim> = &QuillonProcessor::autoTrim;
template <>
inline constexpr auto heldIn<inputMode> = &QuillonProcessor::inputMode;
template <>
inline constexpr auto heldIn<fps> = &QuillonProcessor::fps;
template <>
inline constexpr auto heldIn<openGL> = &QuillonProcessor::openGL;
template <>
inline constexpr auto heldIn<theme> = &QuillonProcessor::theme;
template <>
inline constexpr auto heldIn<visualMode> = &QuillonProcessor::visualMode;
template <>
inline constexpr auto heldIn<displayGain> = &QuillonProcessor::displayGain;

// The atomic that holds a setting in a processor.
template <const auto& setting>
auto& memberIn (QuillonProcessor& p)
{
    using Member = std::remove_cv_t<decltype (heldIn<setting>)>;
    static_assert (! std::is_same_v<Member, std::nullptr_t>, "the state hooks handle this setting themselves");
    using Value = typename std::remove_cvref_t<decltype (setting)>::ValueType;
    if constexpr (std::is_same_v<Member, std::atomic<Value> DiskRecorder::*>)
        return p.recorder.*heldIn<setting>;
    else
    {
        static_assert (std::is_same_v<Member, std::atomic<Value> QuillonProcessor::*>, "a setting's member holds the setting's type");
        return p.*heldIn<setting>;
    }
}

// A value in the type the blob stores it as: the blob has no float type.
template <typename Value>
juce::var asStored (Value value)
{
    if constexpr (std::is_same_v<Value, float>)
        return (double) value;
    else
        return value;
}

// One setting as the state blob holds it. `save` reads the member into the blob's type; `load`
// stores a restored value (or the load default) converted to the member's type. Both are null
// for the settings without a member of their own (see heldIn).
struct SavedSetting
{
    const char* key;
    juce::var (*loadDefault)();
    juce::var (*save) (QuillonProcessor&);
    void (*load) (QuillonProcessor&, const juce::var&);
};

template <const auto& setting>
juce::var loadDefaultOf()
{
    return asStored (setting.byDefault);
}

template <const auto& setting>
juce::var saveMember (QuillonProcessor& p)
{
    return asStored (memberIn<setting> (p).load());
}

template <const auto& setting>
void loadMember (QuillonProcessor& p, const juce::var& value)
{
    using Value = typename std::remove_cvref_t<decltype (setting)>::ValueType;
    auto& target = memberIn<setting> (p);
    if constexpr (std::is_same_v<Value, bool>)
        target.store (settingAsBool (value));
    else if constexpr (std::is_same_v<Value, int>)
        target.store (settingAsInt (value));
    else
        target.store ((Value) settingAsDouble (value));
}

template <const auto& setting>
constexpr SavedSetting saved()
{
    if constexpr (std::is_same_v<std::remove_cv_t<decltype (heldIn<setting>)>, std::nullptr_t>)
        return { setting.key, &loadDefaultOf<setting>, nullptr, nullptr };
    else
        return { setting.key, &loadDefaultOf<setting>, &saveMember<setting>, &loadMember<setting> };
}

// Every setting, in the order of the blob (which never changes: hosts keep blobs for good).
inline constexpr std::array table { saved<folder>(), saved<keepMinutes>(), saved<bitDepth>(),
                                    saved<viewSeconds>(), saved<uiW>(), saved<uiH>(),
                                    saved<duration>(), saved<muteOutput>(), saved<capturePlayback>(),
                                    saved<autoTrim>(), saved<inputMode>(), saved<fps>(),
                                    saved<openGL>(), saved<theme>(), saved<visualMode>(),
                                    saved<displayGain>() };
} // namespace quillon::settings
