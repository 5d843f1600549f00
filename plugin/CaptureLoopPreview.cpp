#include "plugin/CaptureLoop.h"

#include "plugin/CaptureStorage.h"

namespace quillon
{
int CaptureLoop::addPreviewFrames (juce::AudioBuffer<float>& buffer, juce::int64 from, int maxFrames) const noexcept
{
    const int length = frames.getNumSamples();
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
        juce::FloatVectorOperations::add (buffer.getWritePointer (0, added), frames.getReadPointer (0, index), run);
        // The right samples, block by block from wherever the capture keeps them.
        for (int k = 0; outputChannels > 1 && k < run;)
        {
            const int i = index + k;
            const int piece = juce::jmin (run - k, peakBlockFrames - i % peakBlockFrames);
            const float* right = rightSource (frames.getReadPointer (0), frames.getReadPointer (1),
                                              rightLayout.data(), peakBlockFrames, i);
            juce::FloatVectorOperations::add (buffer.getWritePointer (1, added + k), right + i, piece);
            k += piece;
        }
        added += run;
        p += run;
    }
    return added;
}

CaptureLoop::PreviewStretch CaptureLoop::mixPreview (juce::AudioBuffer<float>& buffer, int n) noexcept
{
    const juce::int64 p = previewFrom.load();
    if (p < 0)
        return {};

    const int added = addPreviewFrames (buffer, p, n);
    const juce::int64 next = added < n ? -1 : p + n;

    // A stop stored meanwhile (a negative value) is never overwritten.
    juce::int64 expected = previewFrom.load();
    if (expected >= 0)
        previewFrom.compare_exchange_strong (expected, next);
    return { p, added };
}

bool CaptureLoop::startPreview (juce::uint32 seenBuild, juce::int64 start, juce::int64 end)
{
    // Under the lock a rebuild resets the positions under, so a rebuild after the start ends it;
    // held alone, as two starts at once would mix their positions.
    const juce::ScopedWriteLock storage (storageLock);
    if (seenBuild != build)
        return false;
    // The end first: the audio thread starts playing as soon as it sees the position.
    previewEnd.store (end);
    previewFrom.store (start);
    return true;
}
} // namespace quillon
