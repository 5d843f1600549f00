#include "platform/UserFolders.h"

namespace quillon::platform
{
namespace
{
juce::File absoluteFromEnvironment (const char* name)
{
    const auto value = juce::SystemStats::getEnvironmentVariable (name, {});
    return juce::File::isAbsolutePath (value) ? juce::File (value) : juce::File();
}

juce::File homeFolder() { return absoluteFromEnvironment ("HOME"); }
} // namespace

juce::File userMusicFolder()
{
    // The framework reads XDG_MUSIC_DIR from user-dirs.dirs and falls back to ~/Music.
    if (homeFolder() == juce::File())
        return {};
    return juce::File::getSpecialLocation (juce::File::userMusicDirectory);
}

juce::File userCacheFolder()
{
    const auto folder = absoluteFromEnvironment ("XDG_CACHE_HOME");
    if (folder != juce::File())
        return folder;
    const auto home = homeFolder();
    return home == juce::File() ? juce::File() : home.getChildFile (".cache");
}

juce::File userTempFolder()
{
    // The system's temporary folder is shared by every user of the machine, so the user's own
    // cache folder stands in for it: no other user can read or plant files there.
    auto folder = userCacheFolder();
    if (folder == juce::File())
        return {};
    folder.createDirectory();
    return folder;
}

bool isExistingDirectory (const juce::File& folder)
{
    return folder.getFullPathName().isNotEmpty() && folder.isDirectory();
}
} // namespace quillon::platform
