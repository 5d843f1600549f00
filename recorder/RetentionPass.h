#pragma once

#include "wav/ProductName.h"

#include <juce_core/juce_core.h>

#include <optional>

namespace quillon
{
// The wildcard that lists the recorder's segment files ("Quillon*.wav"), and the test of a listed
// name: it must start with "Quillon" exactly (letter case counts where file names are
// case-sensitive).
inline const juce::String segmentWildcard = juce::String (productName) + "*.wav";
bool isOwnSegmentName (const juce::String& name);

// The modification time (ms since 1970, UTC) below which a segment file is older than the keep
// time, or nothing when the keep time is not a finite number greater than zero: such a value says
// nothing about what may go, so nothing is deleted. Cutoffs beyond the 64-bit range saturate.
std::optional<juce::int64> retentionCutoff (juce::int64 nowMs, double keepMinutes);

// Deletes the files directly inside `folder` whose names match "Quillon*.wav" (letter case
// counts where file names are case-sensitive) and start with "Quillon" exactly, and whose last
// modification is older than the keep time. `openSegment` (the file being written, if any) is
// spared: on systems that let an open file be deleted it would otherwise vanish while it is
// recorded into.
void pruneSegmentFiles (const juce::File& folder, double keepMinutes, juce::int64 nowMs,
                        const juce::File& openSegment);
} // namespace quillon
