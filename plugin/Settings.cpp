#include "plugin/Settings.h"
#include "platform/UserFolders.h"
#include "plugin/QuillonProcessor.h"
#include "plugin/SettingValues.h"

#include <type_traits>

namespace quillon::settings
{
namespace
{
    // The atomic member a setting lives in, in the processor or in its recorder.
template <typename>
struct MemberOf;

template <typename Owner, typename Value>
struct MemberOf<std::atomic<Value> Owner::*>
{
    using OwnerType = Owner;
    using ValueType = Value;
};

template <typename Owner>
Owner& ownerIn (QuillonProcessor& p)
{
    if constexpr (std::is_same_v<Owner, DiskRecorder>)
        return p.recorder;
    else
        return p;
}

    // A member's value in the type the blob stores it as: the blob has no float type.
template <typename Value>
juce::var stored (Value value)
{
    if constexpr (std::is_same_v<Value, float>)
        return (double) value;
    else
        return value;
}

template <auto member>
juce::var saveMember (QuillonProcessor& p)
{
    using M = MemberOf<decltype (member)>;
    return stored ((ownerIn<typename M::OwnerType> (p).*member).load());
}

template <auto member>
void loadMember (QuillonProcessor& p, const juce::var& value)
{
    using M = MemberOf<decltype (member)>;
    using Value = typename M::ValueType;
    auto& target = ownerIn<typename M::OwnerType> (p).*member;
    if constexpr (std::is_same_v<Value, bool>)
        target.store (settingAsBool (value));
    else if constexpr (std::is_same_v<Value, int>)
        target.store (settingAsInt (value));
    else
        target.store ((Value) settingAsDouble (value));
}

template <auto member>
Setting memberSetting (const char* key, typename MemberOf<decltype (member)>::ValueType loadDefault)
{
    return { key, stored (loadDefault), &saveMember<member>, &loadMember<member> };
}
} // namespace

juce::File defaultRecordingFolder()
{
    // With no Music folder there is no sensible default: background recording starts off, and
    // the user can choose a folder.
    const auto music = quillon::platform::userMusicFolder();
    return music == juce::File() ? juce::File() : music.getChildFile ("Quillon");
}

const Setting folder { "folder", juce::String(), nullptr, nullptr };
const Setting keepMinutes = memberSetting<&DiskRecorder::keepMinutes> ("keepMinutes", defaults::keepMinutes);
const Setting bitDepth = memberSetting<&DiskRecorder::bitDepth> ("bitDepth", defaults::bitDepth);
const Setting viewSeconds = memberSetting<&QuillonProcessor::viewSeconds> ("viewSeconds", defaults::viewSeconds);
const Setting uiW = memberSetting<&QuillonProcessor::uiW> ("uiW", defaults::uiW);
const Setting uiH = memberSetting<&QuillonProcessor::uiH> ("uiH", defaults::uiH);
const Setting duration { "duration", defaults::duration, nullptr, nullptr };
const Setting muteOutput = memberSetting<&QuillonProcessor::muteOutput> ("muteOutput", defaults::muteOutput);
const Setting capturePlayback = memberSetting<&QuillonProcessor::capturePlayback> ("capturePlayback", defaults::capturePlayback);
const Setting autoTrim = memberSetting<&QuillonProcessor::autoTrim> ("autoTrim", defaults::autoTrim);
const Setting inputMode = memberSetting<&QuillonProcessor::inputMode> ("inputMode", defaults::inputMode);
const Setting fps = memberSetting<&QuillonProcessor::fps> ("fps", defaults::fps);
const Setting openGL = memberSetting<&QuillonProcessor::openGL> ("openGL", defaults::openGL);
const Setting theme = memberSetting<&QuillonProcessor::theme> ("theme", defaults::theme);
const Setting visualMode = memberSetting<&QuillonProcessor::visualMode> ("visualMode", defaults::visualMode);
const Setting displayGain = memberSetting<&QuillonProcessor::displayGain> ("displayGain", defaults::displayGain);

const std::array<const Setting*, 16> table { &folder, &keepMinutes, &bitDepth, &viewSeconds, &uiW,
                                             &uiH, &duration, &muteOutput, &capturePlayback,
                                             &autoTrim, &inputMode, &fps, &openGL, &theme,
                                             &visualMode, &displayGain };
} // namespace quillon::settings
