#include "editor/QuillonEditor.h"
#include "plugin/QuillonProcessor.h"
#include "plugin/SettingValues.h"
#include "plugin/StateBlobScreen.h"

#include <limits>

using quillon::settingAsBool;
using quillon::settingAsDouble;
using quillon::settingAsInt;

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
    const double savedDuration = pendingRestores.load() > 0 ? restoredDuration.load() : duration.load();

    juce::ValueTree state ("Quillon");
    state.setProperty ("folder", recorder.getFolder().getFullPathName(), nullptr);
    state.setProperty ("keepMinutes", recorder.keepMinutes.load(), nullptr);
    state.setProperty ("bitDepth", recorder.bitDepth.load(), nullptr);
    state.setProperty ("viewSeconds", viewSeconds.load(), nullptr);
    state.setProperty ("uiW", uiW.load(), nullptr);
    state.setProperty ("uiH", uiH.load(), nullptr);
    state.setProperty ("duration", savedDuration, nullptr);
    state.setProperty ("muteOutput", muteOutput.load(), nullptr);
    state.setProperty ("capturePlayback", capturePlayback.load(), nullptr);
    state.setProperty ("autoTrim", autoTrim.load(), nullptr);
    state.setProperty ("inputMode", inputMode.load(), nullptr);
    state.setProperty ("fps", fps.load(), nullptr);
    state.setProperty ("openGL", openGL.load(), nullptr);
    state.setProperty ("theme", theme.load(), nullptr);
    state.setProperty ("visualMode", visualMode.load(), nullptr);
    state.setProperty ("displayGain", (double) displayGain.load(), nullptr);

    juce::MemoryOutputStream stream (destData, false);
    state.writeToStream (stream);
}

void QuillonProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    if (sizeInBytes <= 0 || ! quillon::isSafeStateBlob (data, (size_t) sizeInBytes))
        return;

    juce::MemoryInputStream stream (data, (size_t) sizeInBytes, false);
    const auto state = juce::ValueTree::readFromStream (stream);
    if (! state.hasType ("Quillon"))
        return;

    recorder.setFolder (restoredFolder (state.getProperty ("folder")));

    recorder.keepMinutes.store (settingAsDouble (state.getProperty ("keepMinutes", 10.0)));
    recorder.bitDepth.store (settingAsInt (state.getProperty ("bitDepth", 24)));
    viewSeconds.store (settingAsDouble (state.getProperty ("viewSeconds", 0.0)));
    uiW.store (settingAsInt (state.getProperty ("uiW", 1600)));
    uiH.store (settingAsInt (state.getProperty ("uiH", 120)));
    muteOutput.store (settingAsBool (state.getProperty ("muteOutput", false)));
    capturePlayback.store (settingAsBool (state.getProperty ("capturePlayback", false)));
    autoTrim.store (settingAsBool (state.getProperty ("autoTrim", true)));
    inputMode.store (settingAsInt (state.getProperty ("inputMode", 0)));
    fps.store (settingAsInt (state.getProperty ("fps", 30)));
    openGL.store (settingAsBool (state.getProperty ("openGL", false)));
    theme.store (settingAsInt (state.getProperty ("theme", 0)));
    visualMode.store (settingAsInt (state.getProperty ("visualMode", 1)));
    displayGain.store ((float) settingAsDouble (state.getProperty ("displayGain", 0.0)));

    // The loop is rebuilt on the message thread, where setDuration may take the callback lock and
    // an open editor can take on the restored window settings.
    const double seconds = settingAsDouble (state.getProperty ("duration", 30.0));
    restoredDuration.store (seconds);
    ++pendingRestores;
    const bool posted = juce::MessageManager::callAsync ([link = messageThreadLink, seconds]
    {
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
