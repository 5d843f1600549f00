#pragma once

#include <juce_core/juce_core.h>

namespace quillon
{
// A file in `folder` named "Quillon_" + the local time as YYYYMMDD_HHMMSS + ".wav", or, when that
// name is taken, the first free one of "Quillon_..._HHMMSS(2).wav", "(3)", ... Clip files and
// recording segments are named alike.
juce::File timestampedWavFile (const juce::File& folder);
} // namespace quillon
