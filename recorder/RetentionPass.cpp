#include "recorder/RetentionPass.h"

#include <cmath>

namespace quillon
{
// The framework's directory listing folds letter case on every platform; where file names are
// case-sensitive "quillon_notes.wav" or "Quillon_take.WAV" are files the user put there, not ours.
bool isOwnSegmentName (const juce::String& name)
{
    return name.startsWith (productName) && name.matchesWildcard (segmentWildcard, ! juce::File::areFileNamesCaseSensitive());
}

std::optional<juce::int64> retentionCutoff (juce::int64 nowMs, double keepMinutes)
{
    // A keep time that is not a number, or of zero or less (no menu offers one; only a damaged
    // project holds it), says nothing about what may go: it would otherwise delete every
    // finished segment in the folder, earlier sessions' too. Nothing is deleted then.
    const double keepMs = keepMinutes * 60.0 * 1000.0;
    if (! std::isfinite (keepMs) || keepMs <= 0.0)
        return std::nullopt;

    // Far beyond any file time either way, and safe to subtract from the clock.
    constexpr double bound = 4.0e18;
    return nowMs - (juce::int64) juce::jlimit (-bound, bound, keepMs);
}

void pruneSegmentFiles (const juce::File& folder, double keepMinutes, juce::int64 nowMs,
                        const juce::File& openSegment)
{
    const auto cutoff = retentionCutoff (nowMs, keepMinutes);
    if (! cutoff.has_value())
        return;

    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, segmentWildcard, juce::File::findFiles))
    {
        const auto file = entry.getFile();
        if (! isOwnSegmentName (file.getFileName()) || file == openSegment)
            continue;
        if (file.getLastModificationTime().toMilliseconds() < *cutoff)
            file.deleteFile();
    }
}
} // namespace quillon
