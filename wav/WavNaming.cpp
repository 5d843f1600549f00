#include "wav/WavNaming.h"

namespace quillon
{
juce::String timeStampedWavName (juce::Time when)
{
    return "Quillon_" + when.formatted ("%Y%m%d_%H%M%S") + ".wav";
}

juce::File timeStampedWavFile (const juce::File& folder, juce::Time when)
{
    return folder.getChildFile (timeStampedWavName (when)).getNonexistentSibling (true);
}

namespace
{
// The length of the path of the deepest level of `folder` that exists as a folder now: it grows
// whenever a missing level appears.
int existingDepth (juce::File level)
{
    while (! level.isDirectory() && level.getParentDirectory() != level)
        level = level.getParentDirectory();
    return level.getFullPathName().length();
}
} // namespace

bool createWavFolder (const juce::File& folder)
{
    // A level that another creator made meanwhile fails this attempt but is passed on the next.
    // An attempt that fails with no new level found is final: the path cannot be made (a file in
    // the way, a read-only or missing drive), and trying again would only repeat the same calls.
    for (int depth = existingDepth (folder), attempt = 0; attempt < 8; ++attempt)
    {
        if (folder.createDirectory().wasOk() || folder.isDirectory())
            return true;
        const int now = existingDepth (folder);
        if (now <= depth)
            return false;
        depth = now;
    }
    return false;
}
} // namespace quillon
