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
} // namespace quillon
