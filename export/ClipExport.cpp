/*
 * Runs an export to its end on the calling thread: start() has already written the clip when it
 * returns, so finish() only reports the result.
 */
#include "export/ClipExport.h"

#include "export/ClipInProgress.h"

namespace quillon
{
void exportClip (QuillonProcessor& processor, int selectionStart, int selectionEnd, const std::function<void (const juce::File& clip)>& startDrag)
{
    const auto clip = ClipInProgress::start (processor, selectionStart, selectionEnd, false);
    if (clip != nullptr && clip->finish())
        startDrag (clip->file());
}
} // namespace quillon
