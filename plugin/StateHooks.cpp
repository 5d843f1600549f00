#include "editor/QuillonEditor.h"
#include "plugin/QuillonProcessor.h"
#include "plugin/SavedSettings.h"
#include "plugin/SettingValues.h"
#include "plugin/StateBlobScreen.h"

#include <limits>
#include <string_view>

namespace quillon
{
using quillon::settingAsDouble;

namespace
{
// The recording folder a restored "folder" value names, or none (recording off). Only an absolute
// path says where recordings go: a relative one would land wherever the host happens to run, and
// a value of another type never converts to an absolute path. A path that is not valid UTF-8
// cannot have been saved by this code, and the framework's strings would save it back as another.
juce::File restoredFolder (const juce::var& value)
{
    if (! value.isString())
        return {};
    const auto path = value.toString();
    if (! juce::File::isAbsolutePath (path)
        || ! juce::CharPointer_UTF8::isValidString (path.toRawUTF8(), std::numeric_limits<int>::max()))
        return {};
    return juce::File (path);
}
} // namespace

void QuillonProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    namespace settings = quillon::settings;

    juce::ValueTree state (settings::stateType);
    for (const auto& setting : settings::table)
    {
        juce::var value;
        if (std::string_view (setting.key) == settings::folder.key)
            value = recorder.getFolder().getFullPathName();
        else if (std::string_view (setting.key) == settings::duration.key)
            // A restore that has not reached the message thread yet decides the loop's length.
            value = pendingRestores.load() > 0 ? restoredDuration.load() : duration.load();
        else
            value = setting.save (*this);
        state.setProperty (setting.key, value, nullptr);
    }

    juce::MemoryOutputStream stream (destData, false);
    state.writeToStream (stream);
}

void QuillonProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    namespace settings = quillon::settings;

    if (sizeInBytes <= 0 || ! quillon::isSafeStateBlob (data, (size_t) sizeInBytes))
        return;

    juce::MemoryInputStream stream (data, (size_t) sizeInBytes, false);
    const auto state = juce::ValueTree::readFromStream (stream);
    if (! state.hasType (settings::stateType))
        return;

    recorder.setFolder (restoredFolder (state.getProperty (settings::folder.key, settings::folder.byDefault)));

    for (const auto& setting : settings::table)
        if (setting.load != nullptr)
            setting.load (*this, state.getProperty (setting.key, setting.loadDefault()));

    // The loop is rebuilt on the message thread, where setDuration may take the callback lock and
    // an open editor can take on the restored window settings.
    const double seconds = usableDuration (
        settingAsDouble (state.getProperty (settings::duration.key, settings::duration.byDefault)));
    restoredDuration.store (seconds);
    ++pendingRestores;
    const bool posted = juce::MessageManager::callAsync ([link = messageThreadLink, seconds] {
        const juce::ScopedLock alive (link->lock);
        if (auto* processor = link->processor)
        {
            processor->setDuration (seconds);
            if (auto* editor = dynamic_cast<QuillonEditor*> (processor->getActiveEditor()))
                editor->applySettings();
            --processor->pendingRestores;
        }
    });
    if (! posted)
        --pendingRestores;
}

void QuillonProcessor::changeSettings (const std::function<void()>& change)
{
    JUCE_ASSERT_MESSAGE_THREAD
    juce::MemoryBlock before, after;
    getStateInformation (before);
    change();
    getStateInformation (after);
    // The VST3 wrapper marks the component dirty (the host's project asks to be saved), the LV2
    // wrapper sends the state-changed event with the next block.
    if (after != before)
        updateHostDisplay (ChangeDetails().withNonParameterStateChanged (true));
}
} // namespace quillon
