#include "export/ClipFile.h"

#include "recorder/SegmentNaming.h"
#include "platform/UserFolders.h"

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
    if (folder == juce::File())
        return {};
    folder.createDirectory();
    return timeStampedWavFile (folder, juce::Time::getCurrentTime());
}
} // namespace quillon
