#include "export/ClipExport.h"

#include "export/ClipFile.h"
#include "export/ClipRange.h"
#include "export/ClipWriter.h"
#include "export/SilenceTrim.h"
#include "plugin/QuillonProcessor.h"

namespace quillon
{
void exportClip (QuillonProcessor& processor, int selectionStart, int selectionEnd, const ClipDrag& startDrag)
{
    juce::AudioBuffer<float> clip;
    double sampleRate = 0.0;
    {
        // The loop length, the rate and the copy belong to one build of the loop.
        const juce::ScopedLock storage (processor.loopStorageLock);
        const auto range = absoluteRangeForSelection (processor.writePosition.load(), processor.loop.getNumSamples(),
                                                      selectionStart, selectionEnd);
        sampleRate = processor.loopSampleRate.load();
        if (! processor.copyRegion (range.start, range.end, clip))
            return;
    }

    // Trimming only narrows what is written; the clip is not copied again.
    const auto frames = processor.autoTrim.load() ? soundRange (clip) : juce::Range<int> (0, clip.getNumSamples());

    const auto file = newClipFile();
    if (file == juce::File())
        return;
    if (writeWavClip (file, clip, frames, sampleRate, processor.recorder.bitDepth.load()))
        startDrag (file);
}
} // namespace quillon
