/*
 * Maps loop indices to absolute frames by finding the start of the current pass and stepping back
 * one loop length for what the line has not reached.
 */
#include "export/ClipRange.h"

namespace quillon
{
juce::int64 absolutePositionOf (juce::int64 writePosition, int loopLength, int index) noexcept
{
    // With writePosition 250 and loopLength 100 the line is at 50: index 30 gives 230, index 70
    // gives 270 and so 170.
    const juce::int64 line = loopLength > 0 ? writePosition % loopLength : 0;
    const juce::int64 position = writePosition - line + index;
    // Not written in this pass yet: the previous pass holds it.
    return position < writePosition ? position : position - loopLength;
}

AbsoluteRange absoluteRangeForSelection (juce::int64 writePosition, int loopLength,
                                         int selectionStart, int selectionEnd) noexcept
{
    const juce::int64 line = loopLength > 0 ? writePosition % loopLength : 0;
    // With the line at 50, the selection 30 to 70 ends at 50 and gives frames 230 to 250.
    const juce::int64 end = selectionStart < line ? juce::jmin ((juce::int64) selectionEnd, line)
                                                  : (juce::int64) selectionEnd;

    const juce::int64 start = absolutePositionOf (writePosition, loopLength, selectionStart);
    return { start, start + (end - selectionStart) };
}
} // namespace quillon
