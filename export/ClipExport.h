#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace quillon
{
class QuillonProcessor;
// Message thread. Writes what the loop now holds under the selected loop indices
// [selectionStart, selectionEnd) to a new clip file, trimmed of silence at both ends when the
// processor's autoTrim is on, in the recorder's bit depth at the loop's sample rate, and hands
// the finished file to startDrag. Every failure ends the export silently: nothing of the
// selection left in the loop, the loop rebuilt or overrun while it is read, no folder, a file
// that cannot be opened or written. No file is left behind then, and startDrag is not called.
void exportClip (QuillonProcessor& processor, int selectionStart, int selectionEnd, const std::function<void (const juce::File& clip)>& startDrag);
} // namespace quillon
