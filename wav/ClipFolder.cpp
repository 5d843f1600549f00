#include "wav/ClipFolder.h"

#include "platform/UserFolders.h"
#include "wav/WavNaming.h"

namespace quillon
{
juce::File clipFolder()
{
    const auto temporary = platform::userTempFolder();
    // An empty File's child would be a folder at the root of the file system.
    if (temporary == juce::File())
        return {};
    return temporary.getChildFile ("Quillon");
}

juce::File newClipFile()
{
    const auto folder = clipFolder();
    // Another instance may be making the same folder at this moment.
    if (folder == juce::File() || ! createWavFolder (folder))
        return {};
    return timeStampedWavFile (folder, juce::Time::getCurrentTime());
}
} // namespace quillon
