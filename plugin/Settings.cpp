#include "plugin/Settings.h"
#include "platform/UserFolders.h"

namespace quillon::settings
{
juce::File defaultRecordingFolder()
{
    // With no Music folder there is no sensible default: background recording starts off, and
    // the user can choose a folder.
    const auto music = quillon::platform::userMusicFolder();
    return music == juce::File() ? juce::File() : music.getChildFile ("Quillon");
}
} // namespace quillon::settings
