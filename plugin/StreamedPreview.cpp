#include "plugin/StreamedPreview.h"

namespace quillon
{
StreamedPreview::StreamedPreview() : scratch (2, minBlockFrames) {}

void StreamedPreview::prepare (double sampleRate, int maxBlockFrames)
{
    rate.store (sampleRate);
    scratch.setSize (2, juce::jmax (maxBlockFrames, minBlockFrames), false, false, true);
}

void StreamedPreview::begin (const juce::CriticalSection& callbackLock)
{
    // Made here, on the message thread, and swapped in under the lock: the audio thread reads the
    // ring only while a session plays, and never while the lock is held by this.
    juce::AudioBuffer<float> fresh;
    if (ring.getNumSamples() != ringFrames)
        fresh.setSize (2, ringFrames);
    const juce::ScopedLock lock (callbackLock);
    if (fresh.getNumSamples() == ringFrames)
        std::swap (ring, fresh);
    fifo.reset();
    played.store (0);
    dryBlocks.store (0);
    producerDone.store (false);
    state.store (playing);
}

void StreamedPreview::end (const juce::CriticalSection& callbackLock)
{
    const juce::ScopedLock lock (callbackLock);
    state.store (idle);
    fifo.reset();
}

int StreamedPreview::push (const float* left, const float* right, int frames) noexcept
{
    const auto scope = fifo.write (juce::jmin (frames, fifo.getFreeSpace()));
    const auto copy = [&] (int to, int from, int count) {
        if (count > 0)
        {
            juce::FloatVectorOperations::copy (ring.getWritePointer (0, to), left + from, count);
            juce::FloatVectorOperations::copy (ring.getWritePointer (1, to), right + from, count);
        }
    };
    copy (scope.startIndex1, 0, scope.blockSize1);
    copy (scope.startIndex2, scope.blockSize1, scope.blockSize2);
    return scope.blockSize1 + scope.blockSize2;
}

int StreamedPreview::freeSpace() const noexcept
{
    return fifo.getFreeSpace();
}

void StreamedPreview::finishPushing() noexcept
{
    producerDone.store (true);
}

int StreamedPreview::take (int frames) noexcept
{
    if (state.load() != playing)
        return 0;
    // Read before the ring's fill level: frames pushed before the flag are then all counted.
    const bool done = producerDone.load();
    const int wanted = juce::jmin (frames, scratch.getNumSamples());
    int start1 = 0, size1 = 0, start2 = 0, size2 = 0;
    fifo.prepareToRead (wanted, start1, size1, start2, size2);
    for (int ch = 0; ch < 2; ++ch)
    {
        if (size1 > 0)
            juce::FloatVectorOperations::copy (scratch.getWritePointer (ch), ring.getReadPointer (ch, start1), size1);
        if (size2 > 0)
            juce::FloatVectorOperations::copy (scratch.getWritePointer (ch, size1), ring.getReadPointer (ch, start2), size2);
    }
    const int taken = size1 + size2;
    fifo.finishedRead (taken);
    played.fetch_add (taken);
    if (taken < wanted)
    {
        if (done)
            state.store (idle); // played out
        else
            dryBlocks.fetch_add (1);
    }
    return taken;
}

void StreamedPreview::addTo (juce::AudioBuffer<float>& buffer, int frames) const noexcept
{
    if (frames <= 0)
        return;
    // Adding is the audio path's arithmetic: denormals are flushed where it happens.
    const juce::ScopedNoDenormals noDenormals;
    for (int ch = 0; ch < juce::jmin (buffer.getNumChannels(), 2); ++ch)
        juce::FloatVectorOperations::add (buffer.getWritePointer (ch), scratch.getReadPointer (ch), frames);
}
} // namespace quillon
