#include "export/ClipExport.h"

#include "export/ClipFile.h"
#include "export/ClipWriter.h"
#include "export/SilenceTrim.h"
#include "plugin/LoopReader.h"
#include "plugin/QuillonProcessor.h"

namespace quillon
{
void exportClip (QuillonProcessor& processor, int selectionStart, int selectionEnd, const ClipDrag& startDrag)
{
    LoopReader reader (processor);
    const auto& loop = reader.snapshot();
    auto frames = loop.heldPart (loop.rangeForSelection (selectionStart, selectionEnd));
    if (frames.end <= frames.start)
        return;

    if (processor.autoTrim.load())
    {
        juce::AudioBuffer<float> scratch;
        const auto sound = soundPart (reader, frames, scratch);
        if (! sound.has_value())
            return;
        frames = *sound;
    }

    const auto file = newClipFile();
    if (file == juce::File())
        return;
    if (writeWavClip (file, reader, frames, processor.recorder.bitDepth.load()))
        startDrag (file);
}
} // namespace quillon
