#include "export/ClipRange.h"

namespace quillon
{
AbsoluteRange absoluteRangeForSelection (juce::int64 writePosition, int loopLength,
                                         int selectionStart, int selectionEnd) noexcept
{
    const juce::int64 line = loopLength > 0 ? writePosition % loopLength : 0;
    const juce::int64 end = selectionStart < line ? juce::jmin ((juce::int64) selectionEnd, line)
                                                  : (juce::int64) selectionEnd;

    juce::int64 start = writePosition - line + selectionStart;
    if (start >= writePosition)
        start -= loopLength; // not written in this pass yet: the previous pass holds it

    return { start, start + (end - selectionStart) };
}
} // namespace quillon
