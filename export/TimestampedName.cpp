/*
 * Picks an unused, time-stamped name for a new WAV file without creating that file.
 */
#include "export/TimestampedName.h"

namespace quillon
{
juce::File timestampedWavFile (const juce::File& folder)
{
    const auto name = "Quillon_" + juce::Time::getCurrentTime().formatted ("%Y%m%d_%H%M%S") + ".wav";
    return folder.getChildFile (name).getNonexistentSibling (true);
}
} // namespace quillon
