#include "plugin/CaptureStorage.h"
#include "plugin/QuillonProcessor.h"

namespace quillon
{
int QuillonProcessor::addPreviewFrames (juce::AudioBuffer<float>& buffer, juce::int64 from,
                                        int maxFrames) const noexcept
{
    const int length = loop.getNumSamples();
    const juce::int64 written = writePosition.load();
    const juce::int64 limit = juce::jmin (written, previewEnd.load());
    const juce::int64 oldest = juce::jmax ((juce::int64) 0, written - length);
    const int outputChannels = juce::jmin (buffer.getNumChannels(), 2);

    juce::int64 p = from;
    int added = 0;
    // Positions only grow, so once the start is inside the loop only the end can stop the run.
    if (p < oldest)
        return 0;
    // Adding is the audio path's arithmetic: denormals are flushed where it happens.
    const juce::ScopedNoDenormals noDenormals;
    while (added < maxFrames && p < limit)
    {
        const int index = (int) (p % length);
        const int run = (int) juce::jmin ((juce::int64) (maxFrames - added),
                                          (juce::int64) (length - index), limit - p);
        juce::FloatVectorOperations::add (buffer.getWritePointer (0, added), loop.getReadPointer (0, index), run);
        // The right samples, block by block from wherever the capture keeps them.
        for (int k = 0; outputChannels > 1 && k < run;)
        {
            const int i = index + k;
            const int piece = juce::jmin (run - k, peakBlockFrames - i % peakBlockFrames);
            const float* right = quillon::rightSource (loop.getReadPointer (0), loop.getReadPointer (1),
                                                       rightLayout.data(), peakBlockFrames, i);
            juce::FloatVectorOperations::add (buffer.getWritePointer (1, added + k), right + i, piece);
            k += piece;
        }
        added += run;
        p += run;
    }
    return added;
}

QuillonProcessor::PreviewStretch QuillonProcessor::mixPreview (juce::AudioBuffer<float>& buffer, int n) noexcept
{
    const juce::int64 p = previewPosition.load();
    if (p < 0)
        return {};

    const int added = addPreviewFrames (buffer, p, n);
    const juce::int64 next = added < n ? -1 : p + n;

    // A stop that the editor stored meanwhile (a negative value) is never overwritten.
    juce::int64 expected = previewPosition.load();
    if (expected >= 0)
        previewPosition.compare_exchange_strong (expected, next);
    return { p, added };
}

void QuillonProcessor::addKeptPreview (juce::AudioBuffer<float>& buffer, int frames) const noexcept
{
    if (frames <= 0)
        return;
    const juce::ScopedNoDenormals noDenormals;
    for (int ch = 0; ch < juce::jmin (buffer.getNumChannels(), 2); ++ch)
        juce::FloatVectorOperations::add (buffer.getWritePointer (ch), previewKept.getReadPointer (ch), frames);
}
} // namespace quillon
