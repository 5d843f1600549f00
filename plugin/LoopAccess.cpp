#include "plugin/LoopAccess.h"

#include "plugin/QuillonProcessor.h"

namespace quillon
{
namespace
{
// Requires the storage lock.
LoopSnapshot snapshotHeld (const QuillonProcessor& processor)
{
    return { processor.loop.getNumSamples(), processor.loopSampleRate.load(), processor.writePosition.load(),
             processor.loopBuild };
}
} // namespace

juce::int64 LoopSnapshot::oldest() const noexcept
{
    return juce::jmax ((juce::int64) 0, written - length);
}

AbsoluteRange LoopSnapshot::heldPart (AbsoluteRange range) const noexcept
{
    if (length <= 0)
        return {};
    return { juce::jmax (range.start, oldest()), juce::jmin (range.end, written) };
}

juce::int64 LoopSnapshot::absolutePositionOf (int index) const noexcept
{
    const juce::int64 line = length > 0 ? written % length : 0;
    const juce::int64 position = written - line + index;
    // Not written in this pass yet: the previous pass holds it.
    return position < written ? position : position - length;
}

AbsoluteRange LoopSnapshot::rangeForSelection (int selectionStart, int selectionEnd) const noexcept
{
    const juce::int64 line = length > 0 ? written % length : 0;
    const juce::int64 end = selectionStart < line ? juce::jmin ((juce::int64) selectionEnd, line)
                                                  : (juce::int64) selectionEnd;

    const juce::int64 start = absolutePositionOf (selectionStart);
    return { start, start + (end - selectionStart) };
}

LoopSnapshot snapshotOf (QuillonProcessor& processor)
{
    const juce::ScopedLock storage (processor.loopStorageLock);
    return snapshotHeld (processor);
}

LoopAccess::LoopAccess (QuillonProcessor& p)
    : processor (p), lock (p.loopStorageLock), taken (snapshotHeld (p))
{
}

ColumnSource LoopAccess::columns() const noexcept
{
    if (taken.length <= 0)
        return {};
    return { processor.loop.getReadPointer (0), processor.loop.getReadPointer (1), processor.peaks.data(),
             processor.rightLayout.data(), processor.numPeakBlocks, (int) juce::jmin (taken.written, (juce::int64) taken.length) };
}

bool LoopAccess::copy (juce::int64 start, juce::int64 end, juce::AudioBuffer<float>& dest) const
{
    return processor.copyHeldRegion (start, end, dest);
}
} // namespace quillon
