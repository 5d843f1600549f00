#include "platform/UserFolders.h"

// windows.h first: shlobj.h builds on its types.
#include <windows.h>

#include <shlobj.h>

namespace quillon::platform
{
juce::File userMusicFolder()
{
    WCHAR path[MAX_PATH] = {};
    if (! SHGetSpecialFolderPathW (nullptr, path, CSIDL_MYMUSIC, FALSE))
        return {};
    const juce::String s (path);
    return s.isEmpty() ? juce::File() : juce::File (s);
}

juce::File userTempFolder()
{
    // The shell's temporary folder is already the user's own.
    WCHAR path[2048];
    path[0] = 0;
    GetTempPathW (2048, path);
    const juce::String s (path);
    return s.isEmpty() ? juce::File() : juce::File (s);
}

juce::File userCacheFolder()
{
    // %LOCALAPPDATA%: the user's own, and not carried along with a roaming profile.
    WCHAR path[MAX_PATH] = {};
    if (! SHGetSpecialFolderPathW (nullptr, path, CSIDL_LOCAL_APPDATA, FALSE))
        return {};
    const juce::String s (path);
    return s.isEmpty() ? juce::File() : juce::File (s);
}

bool isExistingDirectory (const juce::File& folder)
{
    if (folder.getFullPathName().isEmpty())
        return false;
    const DWORD attributes = GetFileAttributesW (folder.getFullPathName().toWideCharPointer());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}
} // namespace quillon::platform
