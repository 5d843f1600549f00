#include "export/SilenceTrim.h"

#include "export/FrameSource.h"

#include <cmath>

namespace quillon
{
namespace
{
bool isSound (const juce::AudioBuffer<float>& piece, int k) noexcept
{
    return std::abs (piece.getSample (0, k)) > silenceThreshold || std::abs (piece.getSample (1, k)) > silenceThreshold;
}
} // namespace

std::optional<AbsoluteRange> soundPart (FrameSource& source, AbsoluteRange range, juce::AudioBuffer<float>& scratch)
{
    // Pieces end where they were asked to and come short only when the record line has taken
    // their oldest frames; what it took is no longer part of the range.

    // The first sound frame, a piece at a time from the start.
    auto held = range;
    juce::int64 first = range.end;
    for (juce::int64 at = range.start; at < range.end && first == range.end; at += FrameSource::pieceFrames)
    {
        const juce::int64 end = juce::jmin (at + FrameSource::pieceFrames, range.end);
        if (! source.read (at, (int) (end - at), scratch))
            return std::nullopt;
        const juce::int64 pieceStart = end - scratch.getNumSamples();
        if (pieceStart > at)
            held.start = pieceStart;
        for (int k = 0; k < scratch.getNumSamples(); ++k)
            if (isSound (scratch, k))
            {
                first = pieceStart + k;
                break;
            }
    }
    if (first == range.end)
        return held; // silent throughout: kept whole

    // The last sound frame, a piece at a time from the end; `first` is one at the latest.
    for (juce::int64 end = range.end;;)
    {
        const juce::int64 at = juce::jmax (first, end - FrameSource::pieceFrames);
        if (! source.read (at, (int) (end - at), scratch))
            return std::nullopt;
        const juce::int64 pieceStart = end - scratch.getNumSamples();
        const bool overrun = pieceStart > at; // everything older than the piece is gone
        for (int k = scratch.getNumSamples() - 1; k >= 0; --k)
            if (isSound (scratch, k))
                return AbsoluteRange { overrun ? juce::jmax (first, pieceStart) : first, pieceStart + k + 1 };
        if (overrun)
            return AbsoluteRange { pieceStart, range.end }; // the sound was overwritten: silent now
        end = at;
    }
}
} // namespace quillon
