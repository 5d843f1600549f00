#include "plugin/CaptureStorage.h"
#include "plugin/QuillonProcessor.h"

#include <cmath>
#include <new>

namespace
{
constexpr int peakBlockFrames = 256;

// Loop length for a rate and a duration: truncated toward zero, at least one frame, one frame for
// a product that is not a number or outside the 32-bit range, and never beyond the bound.
int loopFramesFor (double rate, double seconds)
{
    const double product = rate * seconds;
    if (! (product >= 1.0 && product < 2147483648.0))
        return 1;
    return juce::jmin ((int) product, QuillonProcessor::maxLoopFrames);
}
} // namespace

void QuillonProcessor::rebuildLoop()
{
    const juce::ScopedLock storage (loopStorageLock);

    const int frames = loopFramesFor (loopSampleRate.load(), duration.load());
    try
    {
        loop.setSize (2, frames);
        peaks.assign ((size_t) (frames / peakBlockFrames + 2) * 4, 0.0f);
        numPeakBlocks = frames / peakBlockFrames + 2;
    }
    catch (const std::bad_alloc&)
    {
        // No memory for a loop this long: run without one. Audio passes through untouched, and
        // the next prepareToPlay or duration change tries again.
        loop = juce::AudioBuffer<float>();
        peaks = std::vector<float>();
        numPeakBlocks = 0;
    }

    loop.clear();
    currentPeakBlock = 0;
    blockMinL = blockMaxL = blockMinR = blockMaxR = 0.0f;

    writePosition.store (0);
    previewPosition.store (-1);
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

    // Reset only once after a rebuild, so readers never see this flag written under them.
    if (loop.hasBeenCleared())
        loop.setNotClear();

    // getReadPointer leaves the clear flag alone; the loop is written through relaxed stores.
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

        quillon::copyIntoShared (loopLeft + index, a, run);
        quillon::copyIntoShared (loopRight + index, b, run);

        k += run;
        index += run;
        if (index == length)
            index = 0;
    }
}

bool QuillonProcessor::copyRegion (juce::int64 start, juce::int64 end, juce::AudioBuffer<float>& dest)
{
    const juce::ScopedLock storage (loopStorageLock);

    const int length = loop.getNumSamples();
    if (length <= 0)
        return false;

    const juce::int64 written = writePosition.load();
    const juce::int64 s = juce::jmax (start, juce::jmax ((juce::int64) 0, written - length));
    const juce::int64 e = juce::jmin (end, written);
    if (e <= s)
        return false;

    const int count = (int) (e - s);
    dest.setSize (2, count);

    if (loop.hasBeenCleared())
    {
        dest.clear();
        return true;
    }

    const int index = (int) (s % length);
    const int first = juce::jmin (length - index, count);
    for (int ch = 0; ch < 2; ++ch)
    {
        const float* source = loop.getReadPointer (ch);
        float* target = dest.getWritePointer (ch);
        quillon::copyFromShared (target, source + index, first);
        quillon::copyFromShared (target + first, source, count - first);
    }
    return true;
}
