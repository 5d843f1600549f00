#include "plugin/CaptureLoop.h"

#include "plugin/LoopAccess.h"

#include <new>
#include <optional>

namespace quillon
{
CaptureLoop::Storage CaptureLoop::Storage::allocate (int frames)
{
    Storage storage;
    try
    {
        // Zeroing here touches every page, so the audio thread never takes a page fault on a
        // freshly mapped part of the loop.
        storage.buffer.setSize (2, frames);
        storage.buffer.clear();
        storage.peaks.assign ((size_t) (frames / peakBlockFrames + 2) * 4, 0.0f);
        // Both channels are zeros: stored, and the same.
        storage.rightLayout.assign ((size_t) (frames / peakBlockFrames + 2), rightStoredSame);
    }
    catch (const std::bad_alloc&)
    {
        return {};
    }
    return storage;
}

void CaptureLoop::install (Storage& fresh, double rate)
{
    const juce::ScopedWriteLock storage (storageLock);
    std::swap (frames, fresh.buffer);
    std::swap (peaks, fresh.peaks);
    std::swap (rightLayout, fresh.rightLayout);
    numPeakBlocks = frames.getNumSamples() > 0 ? frames.getNumSamples() / peakBlockFrames + 2 : 0;
    ++build;
    currentPeakBlock = 0;
    writeIndex = 0;
    peakBlockAllSame = true;
    blockMinL = blockMaxL = blockMinR = blockMaxR = 0.0f;

    builtRate.store (rate);
    writePosition.store (0);
    previewFrom.store (-1);
}

void CaptureLoop::rebuild (int length, double rate)
{
    auto fresh = Storage::allocate (length);
    if (fresh.frames() != length)
    {
        // Not enough memory beside the old loop: let it go first and try once more.
        Storage none;
        install (none, rate);
        none = {};
        fresh = Storage::allocate (length);
    }
    install (fresh, rate);
}

void CaptureLoop::storeRightOfBlock (int block) noexcept
{
    const int first = block * peakBlockFrames;
    const int count = juce::jmin (peakBlockFrames, frames.getNumSamples() - first);
    float samples[peakBlockFrames];
    loadFrames (samples, frames.getReadPointer (0), first, count);
    float* const right[] = { const_cast<float*> (frames.getReadPointer (1)) };
    float lo = 0.0f, hi = 0.0f;
    storeFrames (right, first, samples, count, lo, hi);
}

void CaptureLoop::capturePieces (const float* left, const float* right, int numSamples, int mode, DiskRecorder& feed,
                                 juce::int64 clockMs) noexcept
{
    const int length = frames.getNumSamples();

    // Mixing to mono is the capture's only arithmetic: only it needs denormals flushed (copies and
    // comparisons cost the same either way).
    std::optional<juce::ScopedNoDenormals> noDenormals;
    if (mode == 1)
        noDenormals.emplace();

    // The buffer's clear flag is a plain bool of the audio thread's: no reader looks at it (a
    // reader that sees a write position above 0 knows the loop holds captured frames).
    if (frames.hasBeenCleared())
        frames.setNotClear();

    // getReadPointer leaves the clear flag alone; the loop is written through storeFrames.
    float* const loopLeft = const_cast<float*> (frames.getReadPointer (0));
    float* const loopRight = const_cast<float*> (frames.getReadPointer (1));
    const bool same = left == right || mode == 1 || mode == 2 || mode == 3;

    // A block longer than the loop (only possible with a loop of a few frames) is taken in pieces
    // of at most one loop length, each fed to the recorder before the next overwrites it, so the
    // recorder gets every stored frame and the feed never reads outside the loop.
    for (int done = 0; done < numSamples;)
    {
        const int piece = juce::jmin (numSamples - done, length);
        const int firstIndex = writeIndex;

        captureRun (left + done, right + done, piece, mode);

        // Stored once, the samples are fed from channel 0 for both sides.
        const float* const feedRight = same ? loopLeft : loopRight;
        const int first = juce::jmin (length - firstIndex, piece);
        feed.push (loopLeft + firstIndex, feedRight + firstIndex, first, clockMs);
        if (first < piece)
            feed.push (loopLeft, feedRight, piece - first, clockMs);

        done += piece;
    }
    // The running block is published at once; the next call goes on accumulating it.
    flushPeakBlock();
    publishWritePosition (numSamples);
}

// Inlined into capturePieces, its only caller.
QUILLON_ALWAYS_INLINE void CaptureLoop::captureRun (const float* left, const float* right, int numSamples, int mode) noexcept
{
    const int length = frames.getNumSamples();
    float* const loopLeft = const_cast<float*> (frames.getReadPointer (0));
    float* const loopRight = const_cast<float*> (frames.getReadPointer (1));
    int index = writeIndex;

    // Stretches that stay inside one peak block and do not cross the end of the loop.
    for (int k = 0; k < numSamples;)
    {
        const int block = index / peakBlockFrames;
        if (block != currentPeakBlock)
            enterPeakBlock (block);

        const int run = juce::jmin (numSamples - k, length - index,
                                    peakBlockFrames - index % peakBlockFrames);
        const float* a = left + k;
        const float* b = right + k;

        float mixed[peakBlockFrames];
        switch (mode)
        {
            case 1:
                for (int j = 0; j < run; ++j)
                    mixed[j] = (a[j] + b[j]) * 0.5f;
                a = b = mixed;
                break;
            case 2: b = a; break;
            case 3: a = b; break;
            default: break;
        }

        // Only this thread writes the layout, so it reads its own entries plainly.
        auto& layout = rightLayout[(size_t) block];
        if (a == b)
        {
            if (layout == rightStoredSame)
                storeLayout (layout, rightIsLeft);

            // Kept once where the block already is, else in both.
            storeSame (layout == rightIsLeft, index, a, run);
        }
        else
        {
            peakBlockAllSame = false;
            if (layout == rightIsLeft)
                storeRightOfBlock (block);
            if (layout != rightStored)
                storeLayout (layout, rightStored);

            float* const l[] = { loopLeft };
            float* const r[] = { loopRight };
            storeFrames (l, index, a, run, blockMinL, blockMaxL);
            storeFrames (r, index, b, run, blockMinR, blockMaxR);
        }

        k += run;
        index += run;
        if (index == length)
            index = 0;
    }
    writeIndex = index;
}

LoopSnapshot CaptureLoop::heldSnapshot() const noexcept
{
    return { frames.getNumSamples(), builtRate.load(), writePosition.load(), build };
}

bool CaptureLoop::copyHeld (juce::int64 start, juce::int64 end, juce::AudioBuffer<float>& dest) const
{
    const int length = frames.getNumSamples();
    if (length <= 0)
        return false;

    const juce::int64 written = writePosition.load();
    const juce::int64 s = juce::jmax (start, juce::jmax ((juce::int64) 0, written - length));
    const juce::int64 e = juce::jmin (end, written);
    if (e <= s)
        return false;

    const int count = (int) (e - s);
    try
    {
        dest.setSize (2, count);
    }
    catch (const std::bad_alloc&)
    {
        // A long clip may not fit in memory; the export then ends like any other failure.
        dest = juce::AudioBuffer<float>();
        return false;
    }

    const int index = (int) (s % length);
    const int first = juce::jmin (length - index, count);
    const float* left = frames.getReadPointer (0);
    const float* right = frames.getReadPointer (1);
    float* target = dest.getWritePointer (0);
    loadFrames (target, left, index, first);
    loadFrames (target + first, left, 0, count - first);
    target = dest.getWritePointer (1);
    loadRightFrames (target, left, right, rightLayout.data(), peakBlockFrames, index, first);
    loadRightFrames (target + first, left, right, rightLayout.data(), peakBlockFrames, 0, count - first);
    return true;
}
} // namespace quillon
