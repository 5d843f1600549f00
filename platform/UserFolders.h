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

// True when the path names a directory that exists right now.
bool isExistingDirectory (const juce::File& folder);
} // namespace quillon::platform
