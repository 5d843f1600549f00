/*
 * Works out which absolute frames the loop holds from a snapshot's copied length and write
 * position, so that arithmetic needs no lock. Storage pointers and frame copies go through
 * LoopAccess, which keeps the storage lock while it lives.
 */
#include "plugin/LoopAccess.h"

#include "plugin/CaptureLoop.h"

namespace quillon
{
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
    // With length 100 and written 250 the line is at 50: index 20 gives 220, index 70 gives 270,
    // which becomes 170.
    const juce::int64 position = written - line + index;
    // Not written in this pass yet: the previous pass holds it.
    return position < written ? position : position - length;
}

AbsoluteRange LoopSnapshot::rangeForSelection (int selectionStart, int selectionEnd) const noexcept
{
    const juce::int64 line = length > 0 ? written % length : 0;
    // With the line at 50, selection [30, 80) ends at 50 and gives frames [230, 250) when written
    // is 250.
    const juce::int64 end = selectionStart < line ? juce::jmin ((juce::int64) selectionEnd, line)
                                                  : (juce::int64) selectionEnd;

    const juce::int64 start = absolutePositionOf (selectionStart);
    return { start, start + (end - selectionStart) };
}

LoopSnapshot snapshotOf (CaptureLoop& loop)
{
    const juce::ScopedReadLock storage (loop.storageLock);
    return loop.heldSnapshot();
}

// Members initialise in declaration order, so `lock` must stay declared before `taken`.
LoopAccess::LoopAccess (CaptureLoop& l) : loop (l), lock (l.storageLock), taken (l.heldSnapshot()) {}

ColumnSource LoopAccess::columns() const noexcept
{
    if (taken.length <= 0)
        return {};
    // Until the first pass is complete, only the indices below `written` hold audio.
    return { loop.frames.getReadPointer (0), loop.frames.getReadPointer (1), loop.peaks.data(),
             loop.rightLayout.data(), loop.numPeakBlocks, (int) juce::jmin (taken.written, (juce::int64) taken.length) };
}

juce::int64 LoopAccess::writtenNow() const noexcept { return loop.writePosition.load(); }

bool LoopAccess::copy (juce::int64 start, juce::int64 end, juce::AudioBuffer<float>& dest) const
{
    return loop.copyHeld (start, end, dest);
}
} // namespace quillon
