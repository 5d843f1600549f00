#pragma once

#include <juce_core/juce_core.h>

namespace quillon
{
// The folder clip files go to: "Quillon" in the user's temporary folder. An empty File when the
// system names no temporary folder for the user.
juce::File clipFolder();

// A fresh time-stamped file name in the clip folder, creating the folder when it is missing.
// An empty File when there is no clip folder or it cannot be created.
juce::File newClipFile();
} // namespace quillon
