#pragma once

#include <juce_core/juce_core.h>

// The few places where the product asks the operating system directly for a user's folders.
// Everything else reaches the system through the framework.
namespace quillon::platform
{
// The user's Music folder; an empty File when the system cannot name one.
juce::File userMusicFolder();

// A temporary folder that belongs to the current user alone (clip files, the manual page);
// an empty File when the system cannot name one.
juce::File userTempFolder();

// The user's own folder for data that can be made again (the history's peak cache):
// %LOCALAPPDATA% on Windows, $XDG_CACHE_HOME or ~/.cache elsewhere; an empty File when the
// system cannot name one. Not created here.
juce::File userCacheFolder();

// True when the path names a directory that exists right now.
bool isExistingDirectory (const juce::File& folder);
} // namespace quillon::platform
