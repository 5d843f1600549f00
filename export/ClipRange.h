#pragma once

#include <juce_core/juce_core.h>

namespace quillon
{
// A stretch of absolute frame positions, half-open.
struct AbsoluteRange
{
    juce::int64 start = 0;
    juce::int64 end = 0;
};

// The absolute frame that loop index `index` holds while the record line is at writePosition:
// of the current pass when the line has passed the index, otherwise of the previous pass
// (negative when the loop has not filled once yet).
juce::int64 absolutePositionOf (juce::int64 writePosition, int loopLength, int index) noexcept;

// The absolute frames a selection of loop indices [selectionStart, selectionEnd) stands for
// while the record line is at writePosition. Indices left of the line hold the current pass,
// the others the previous one; a selection that straddles the line is cut at it, so the clip
// is one stretch of time ending with the newest audio. The range may reach frames the loop no
// longer (or not yet) holds; readers clamp it to what is there.
AbsoluteRange absoluteRangeForSelection (juce::int64 writePosition, int loopLength,
                                         int selectionStart, int selectionEnd) noexcept;
} // namespace quillon
