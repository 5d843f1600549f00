#include "plugin/CaptureStorage.h"
#include "plugin/LoopAccess.h"
#include "plugin/QuillonProcessor.h"

#include <cmath>
#include <new>

namespace
{
// Loop length for a rate and a duration: truncated toward zero, at least one frame, one frame for
// a product that is not a number or outside the 32-bit range (only a rate of 0 or less, a NaN
// rate or one far beyond any sound card gives one), and never more than maxLoopFrames.
int loopFramesFor (double rate, double seconds)
{
    const double product = rate * QuillonProcessor::usableDuration (seconds);
    if (! (product >= 1.0 && product < 2147483648.0))
        return 1;
    return juce::jmin ((int) product, QuillonProcessor::maxLoopFrames);
}
} // namespace

double QuillonProcessor::usableDuration (double seconds) noexcept
{
    if (! (seconds > 0.0))
        return quillon::settings::defaults::duration;
    return juce::jmin (seconds, maxLoopSeconds);
}

QuillonProcessor::LoopStorage QuillonProcessor::allocateLoop (int frames)
{
    LoopStorage storage;
    try
    {
        // Zeroing here touches every page, so the audio thread never takes a page fault on a
        // freshly mapped part of the loop.
        storage.frames.setSize (2, frames);
        storage.frames.clear();
        storage.peaks.assign ((size_t) (frames / peakBlockFrames + 2) * 4, 0.0f);
    }
    catch (const std::bad_alloc&)
    {
        return {};
    }
    return storage;
}

void QuillonProcessor::installLoop (LoopStorage& fresh)
{
    const juce::ScopedLock storage (loopStorageLock);
    std::swap (loop, fresh.frames);
    std::swap (peaks, fresh.peaks);
    numPeakBlocks = loop.getNumSamples() > 0 ? loop.getNumSamples() / peakBlockFrames + 2 : 0;
    ++loopBuild;
    currentPeakBlock = 0;
    blockMinL = blockMaxL = blockMinR = blockMaxR = 0.0f;

    writePosition.store (0);
    previewPosition.store (-1);
}

void QuillonProcessor::rebuildLoop()
{
    const int frames = loopFramesFor (loopSampleRate.load(), duration.load());
    auto fresh = allocateLoop (frames);
    if (fresh.frames.getNumSamples() != frames)
    {
        // Not enough memory beside the old loop: let it go first and try once more. If that
        // fails too the processor runs without a loop (audio passes untouched) until the next
        // preparation or duration change.
        LoopStorage none;
        installLoop (none);
        none = {};
        fresh = allocateLoop (frames);
    }
    installLoop (fresh);
}

void QuillonProcessor::setDuration (double requested)
{
    const double seconds = usableDuration (requested);
    if (seconds == duration.load())
        return;

    // The new storage is made (and zeroed) before the callback lock is taken, so the audio
    // keeps flowing while a long loop is allocated.
    auto fresh = allocateLoop (loopFramesFor (loopSampleRate.load(), seconds));
    const juce::ScopedLock callback (getCallbackLock());
    duration.store (seconds);
    if (fresh.frames.getNumSamples() == loopFramesFor (loopSampleRate.load(), seconds))
        installLoop (fresh);
    else
        rebuildLoop(); // the allocation failed, or the host changed the rate meanwhile
}

void QuillonProcessor::flushPeakBlock() noexcept
{
    float* entry = peaks.data() + (size_t) currentPeakBlock * 4;
    quillon::storeRelaxed (entry[0], blockMinL);
    quillon::storeRelaxed (entry[1], blockMaxL);
    quillon::storeRelaxed (entry[2], blockMinR);
    quillon::storeRelaxed (entry[3], blockMaxR);
}

void QuillonProcessor::captureBlock (const float* left, const float* right, int numSamples) noexcept
{
    const int mode = inputMode.load();
    const int length = loop.getNumSamples();
    const juce::int64 start = writePosition.load (std::memory_order_relaxed); // only this thread writes it

    // The buffer's clear flag is a plain bool of the audio thread's: no reader looks at it (a
    // reader that sees a write position above 0 knows the loop holds captured frames).
    if (loop.hasBeenCleared())
        loop.setNotClear();

    // getReadPointer leaves the clear flag alone; the loop is written through storeFrames.
    float* const loopLeft = const_cast<float*> (loop.getReadPointer (0));
    float* const loopRight = const_cast<float*> (loop.getReadPointer (1));

    // A block longer than the loop (only possible with a loop of a few frames) is taken in pieces
    // of at most one loop length, each fed to the recorder before the next overwrites it, so the
    // recorder gets every stored frame and the feed never reads outside the loop.
    for (int done = 0; done < numSamples;)
    {
        const int piece = juce::jmin (numSamples - done, length);
        const int firstIndex = (int) ((start + done) % length);

        captureRun (left + done, right + done, piece, firstIndex, mode);

        const int first = juce::jmin (length - firstIndex, piece);
        recorder.push (loopLeft + firstIndex, loopRight + firstIndex, first);
        if (first < piece)
            recorder.push (loopLeft, loopRight, piece - first);

        done += piece;
    }

    // The running block is published at once; the next call goes on accumulating it.
    flushPeakBlock();
    writePosition.store (start + numSamples);
}

void QuillonProcessor::captureRun (const float* left, const float* right, int numSamples,
                                   int index, int mode) noexcept
{
    const int length = loop.getNumSamples();
    float* const loopLeft = const_cast<float*> (loop.getReadPointer (0));
    float* const loopRight = const_cast<float*> (loop.getReadPointer (1));

    // Stretches that stay inside one peak block and do not cross the end of the loop.
    for (int k = 0; k < numSamples;)
    {
        const int block = index / peakBlockFrames;
        if (block != currentPeakBlock)
        {
            flushPeakBlock();
            blockMinL = blockMaxL = blockMinR = blockMaxR = 0.0f;
            currentPeakBlock = block;
        }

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

        const auto rangeLeft = juce::FloatVectorOperations::findMinAndMax (a, run);
        const auto rangeRight = b == a ? rangeLeft : juce::FloatVectorOperations::findMinAndMax (b, run);
        blockMinL = juce::jmin (blockMinL, rangeLeft.getStart());
        blockMaxL = juce::jmax (blockMaxL, rangeLeft.getEnd());
        blockMinR = juce::jmin (blockMinR, rangeRight.getStart());
        blockMaxR = juce::jmax (blockMaxR, rangeRight.getEnd());

        quillon::storeFrames (loopLeft, index, a, run);
        quillon::storeFrames (loopRight, index, b, run);

        k += run;
        index += run;
        if (index == length)
            index = 0;
    }
}

bool QuillonProcessor::copyRegion (juce::int64 start, juce::int64 end, juce::AudioBuffer<float>& dest)
{
    return quillon::LoopAccess (*this).copy (start, end, dest);
}

bool QuillonProcessor::copyHeldRegion (juce::int64 start, juce::int64 end, juce::AudioBuffer<float>& dest) const
{
    const int length = loop.getNumSamples();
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
    for (int ch = 0; ch < 2; ++ch)
    {
        const float* source = loop.getReadPointer (ch);
        float* target = dest.getWritePointer (ch);
        quillon::loadFrames (target, source, index, first);
        quillon::loadFrames (target + first, source, 0, count - first);
    }
    return true;
}
