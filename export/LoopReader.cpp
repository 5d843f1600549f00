#include "export/LoopReader.h"

#include "plugin/QuillonProcessor.h"

namespace quillon
{
LoopReader::LoopReader (QuillonProcessor& p) : processor (p)
{
    const juce::ScopedLock storage (processor.loopStorageLock);
    length = processor.loop.getNumSamples();
    build = processor.loopBuild;
    written = processor.writePosition.load();
    rate = processor.loopSampleRate.load();
}

AbsoluteRange LoopReader::heldPart (AbsoluteRange range) const noexcept
{
    if (length <= 0)
        return {};
    const juce::int64 oldest = juce::jmax ((juce::int64) 0, written - length);
    return { juce::jmax (range.start, oldest), juce::jmin (range.end, written) };
}

bool LoopReader::isSameBuild() const noexcept
{
    return length > 0 && processor.loopBuild == build;
}

bool LoopReader::read (juce::int64 start, int frames, juce::AudioBuffer<float>& piece)
{
    const juce::ScopedLock storage (processor.loopStorageLock);
    // The end is at most the write position seen when the reader was made, so copyRegion can only
    // move the start.
    return isSameBuild() && processor.copyRegion (start, start + frames, piece);
}
} // namespace quillon
