#include "recorder/SegmentNaming.h"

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

bool createWavFolder (const juce::File& folder)
{
    // A parent that appeared meanwhile made this attempt fail but is passed on the next one.
    for (int attempt = 0; attempt < 8; ++attempt)
        if (folder.createDirectory().wasOk() || folder.isDirectory())
            return true;
    return false;
}
} // namespace quillon
