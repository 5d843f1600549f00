#include "plugin/LoopReader.h"

#include "plugin/CaptureLoop.h"

namespace quillon
{
LoopReader::LoopReader (CaptureLoop& l) : loop (l), taken (snapshotOf (l)) {}

bool LoopReader::read (juce::int64 start, int frames, juce::AudioBuffer<float>& piece)
{
    const LoopAccess access (loop);
    // The end is at most the write position seen when the reader was made, so the copy can only
    // move the start.
    return taken.length > 0 && access.snapshot().build == taken.build && access.copy (start, start + frames, piece);
}

bool LoopReader::overtaken (juce::int64 start) const noexcept
{
    return loop.writePosition.load() - taken.length + recordLineHeadroom > start;
}
} // namespace quillon
