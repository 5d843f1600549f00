#pragma once

#include "plugin/CaptureStorage.h"
#include "recorder/DiskRecorder.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <cstdint>
#include <vector>

namespace quillon
{
class LoopAccess;
class LoopReader;
struct LoopSnapshot;

// The capture loop of one processor: the last frames it heard in a ring of two channels, a peak
// overview of it (min and max of each channel per peak block), the write position and the
// preview. The audio thread captures into it and mixes the preview out of it without a lock;
// every other thread reads it only through LoopAccess, snapshotOf and LoopReader
// (plugin/LoopAccess.h, plugin/LoopReader.h), which hold its storage lock.
//
// A rebuild (install) never overlaps the audio thread: its owner only installs while no block is
// processed (from prepareToPlay, or under the callback lock).
class CaptureLoop
{
public:
    // Frames per entry of the peak overview.
    static constexpr int peakBlockFrames = 256;

    // Frames, peaks and layout of a loop, made before they are swapped in under the storage lock,
    // so neither the audio nor a reader waits while a long loop is allocated and zeroed.
    class Storage
    {
    public:
        // A loop of `frames` frames of silence; empty when the memory cannot be had.
        static Storage allocate (int frames);

        int frames() const noexcept { return buffer.getNumSamples(); }

    private:
        friend class CaptureLoop;
        juce::AudioBuffer<float> buffer;
        std::vector<float> peaks;
        std::vector<std::uint8_t> rightLayout;
    };

    // Swaps `fresh` in as the loop, built for `rate`, and hands the old storage back in it: the
    // write and preview positions start again at 0 and none, and the build counter moves on.
    void install (Storage& fresh, double rate);

    // Installs a new loop of `frames` frames for `rate`. Without the memory for it beside the old
    // loop, the old one goes first; when even then it cannot be had, no loop is left (length 0)
    // until the next rebuild.
    void rebuild (int frames, double rate);

    // The loop's length in frames (0: no loop). The audio thread's, and its owner's while it
    // installs; any other thread takes a snapshot (snapshotOf).
    int length() const noexcept { return frames.getNumSamples(); }

    // The rate the loop was last built for.
    double rate() const noexcept { return builtRate.load(); }

    // Audio thread. The absolute frame the next captured block starts at.
    juce::int64 written() const noexcept { return writePosition.load (std::memory_order_relaxed); }

    // Audio thread. Stores a block at the write position, modulo the length, after the input mode
    // (0 stereo, 1 mono sum, 2 left, 3 right, anything else stereo), updates the peaks, publishes
    // the new write position and feeds the stored frames to the recorder. For a mono block `right`
    // is `left`. Only while the loop has a length. clockMs: the clock time the block arrived at,
    // for the recorder.
    void capture (const float* left, const float* right, int numSamples, int inputMode, DiskRecorder& feed,
                  juce::int64 clockMs) noexcept;

    // The stretch of the loop that one preview run added: its first absolute frame and length.
    struct PreviewStretch
    {
        juce::int64 start = -1;
        int frames = 0;
    };

    // Audio thread. Adds the next stretch of the preview to the first numFrames frames of the
    // buffer and moves the preview on; a preview that reaches its end, the write position or a
    // frame the loop no longer holds is over.
    PreviewStretch mixPreview (juce::AudioBuffer<float>& buffer, int numFrames) noexcept;

    // Audio thread. Adds up to maxFrames loop frames from absolute position `from` to the start of
    // the buffer (loop channel 0 only, when mono), stopping at the preview's end, at the write
    // position or at the oldest frame still held; returns how many it added.
    int addPreviewFrames (juce::AudioBuffer<float>& buffer, juce::int64 from, int maxFrames) const noexcept;

    // Any thread but the audio thread. Plays the absolute frames [start, end) of the loop into
    // the output from the next block on, if the loop is still the build `build` (a snapshot's)
    // that they were chosen from; false, with nothing started, once it has been rebuilt.
    bool startPreview (juce::uint32 build, juce::int64 start, juce::int64 end);

    // Any thread. Ends the preview; the audio thread never resumes a stopped one.
    void stopPreview() noexcept { previewFrom.store (-1); }

    // The absolute frame the preview plays next, -1 when none plays.
    juce::int64 previewPosition() const noexcept { return previewFrom.load(); }

private:
    friend class LoopAccess;
    friend class LoopReader;
    friend LoopSnapshot snapshotOf (CaptureLoop& loop);

    // capture's general path: any block, in pieces of at most a loop length, any input mode.
    void capturePieces (const float* left, const float* right, int numSamples, int mode, DiskRecorder& feed,
                        juce::int64 clockMs) noexcept;
    // Stores frames from writeIndex on and moves it on, keeping the peak accumulators; never past
    // the loop end more than once (numSamples is at most the loop length).
    void captureRun (const float* left, const float* right, int numSamples, int mode) noexcept;
    // Leaves the current peak block (published, its layout settled) for `block`.
    void enterPeakBlock (int block) noexcept;
    // Stores n frames whose right samples are their left ones from loop index `index` on: in
    // channel 0 alone when `once` (their block is kept once), else in both; widens both sides'
    // accumulators.
    void storeSame (bool once, int index, const float* source, int n) noexcept;
    // Publishes a write position numSamples further on.
    void publishWritePosition (int numSamples) noexcept;
    void flushPeakBlock() noexcept;
    // Makes loop channel 1 hold the right samples of a peak block kept once, in channel 0.
    void storeRightOfBlock (int block) noexcept;

    // Copies the absolute frames [start, end), clamped to what the loop still holds, into dest
    // (2 channels); the storage lock must be held. False, with dest untouched, when nothing of it
    // is held (or dest cannot be allocated, then emptied).
    bool copyHeld (juce::int64 start, juce::int64 end, juce::AudioBuffer<float>& dest) const;
    // The loop's shape and write position; the storage lock must be held.
    LoopSnapshot heldSnapshot() const noexcept;

    // Loop frames and peak overview. Written by the audio thread only (and replaced by a rebuild).
    // Readers hold storageLock and read frames with loadFrame/loadFrames and peaks with
    // loadRelaxed (see CaptureStorage.h), because the audio thread goes on writing them meanwhile.
    // Readers never consult the buffer's clear flag (nor call what does, such as copyFrom with
    // the loop as source): the capture writes it without synchronisation.
    juce::AudioBuffer<float> frames;
    std::vector<float> peaks;
    // One RightChannel per peak block: where the right samples are (see CaptureStorage.h). Read
    // the right channel with loadRightFrames or rightSource, never from channel 1 alone.
    std::vector<std::uint8_t> rightLayout;
    int numPeakBlocks = 0;
    int currentPeakBlock = 0;
    int writeIndex = 0; // writePosition modulo the loop length; audio thread (and a rebuild) only
    bool peakBlockAllSame = true; // every frame of the current block's pass so far had right == left
    float blockMinL = 0.0f, blockMaxL = 0.0f, blockMinR = 0.0f, blockMaxR = 0.0f;

    std::atomic<juce::int64> writePosition { 0 };
    std::atomic<double> builtRate { 44100.0 };
    std::atomic<juce::int64> previewFrom { -1 };
    std::atomic<juce::int64> previewEnd { 0 };

    // Counts the rebuilds, so a reader that spans several lock sections can tell whether it still
    // looks at the loop it started with. Read and written under storageLock.
    juce::uint32 build = 0;

    // Excludes a rebuild (install: new frames and peaks, numPeakBlocks, the build, and the write
    // and preview positions reset) from every reader outside the audio thread, so the storage a
    // reader looks at is never freed under it and what it reads of the loop's shape belongs to
    // one build. It does not exclude the audio thread's writes to frames, peaks and the write
    // position: the audio thread never takes it, which is safe because a rebuild never overlaps
    // the capture. Readers share it (the clip export reads pieces on several threads at once, and
    // a paint goes on beside them); a rebuild holds it alone, and once one waits no new reader
    // starts.
    juce::ReadWriteLock storageLock;
};

// The capture's steps are inline, so the audio callback runs a short block's capture without a
// call; capturePieces, the general path, is out of line.
QUILLON_ALWAYS_INLINE void CaptureLoop::capture (const float* left, const float* right, int numSamples, int mode,
                                                 DiskRecorder& feed, juce::int64 clockMs) noexcept
{
    // Nearly every block of a capture with one side (a mono bus, or an input mode that takes one
    // channel) is one stretch, short of the loop's end, in a peak block kept once: stored once and
    // fed once, without the general path's pieces, runs and mix. The mix (mode 1) takes the general
    // path: with denormals flushed it is not always the samples themselves.
    const bool oneSide = mode == 2 || mode == 3 || (mode != 1 && left == right);
    const float* const one = mode == 2 ? left : right;
    const int index = writeIndex; // never negative: the block and offset come from shifts and masks
    const int block = (int) ((unsigned) index / peakBlockFrames);
    if (oneSide && index + numSamples <= frames.getNumSamples()
        && numSamples <= peakBlockFrames - (int) ((unsigned) index % peakBlockFrames) && numSamples > 0
        && rightLayout[(size_t) block] == rightIsLeft && ! frames.hasBeenCleared())
    {
        if (block != currentPeakBlock)
            enterPeakBlock (block);
        float* const loopLeft = const_cast<float*> (frames.getReadPointer (0));
        storeSame (true, index, one, numSamples);
        // Published before the feed, whose stores the compiler would have to assume overwrite
        // the accumulators.
        flushPeakBlock();
        const int end = index + numSamples;
        writeIndex = end == frames.getNumSamples() ? 0 : end;
        feed.push (loopLeft + index, loopLeft + index, numSamples, clockMs);
        publishWritePosition (numSamples);
        return;
    }
    capturePieces (left, right, numSamples, mode, feed, clockMs);
}

QUILLON_ALWAYS_INLINE void CaptureLoop::publishWritePosition (int numSamples) noexcept
{
    // A release store is all a reader needs (its acquire load then sees every frame below the
    // position), and unlike a sequentially consistent one it costs no locked instruction. Only
    // this thread writes the position.
    writePosition.store (writePosition.load (std::memory_order_relaxed) + numSamples, std::memory_order_release);
}

QUILLON_ALWAYS_INLINE void CaptureLoop::enterPeakBlock (int block) noexcept
{
    // A block whose whole pass had right == left may be kept once from its next pass on.
    auto& leaving = rightLayout[(size_t) currentPeakBlock];
    if (peakBlockAllSame && leaving == rightStored)
        storeLayout (leaving, rightStoredSame);
    peakBlockAllSame = true;
    flushPeakBlock();
    blockMinL = blockMaxL = blockMinR = blockMaxR = 0.0f;
    currentPeakBlock = block;
}

QUILLON_ALWAYS_INLINE void CaptureLoop::storeSame (bool once, int index, const float* source, int n) noexcept
{
    // Accumulators never exceed 0 below nor fall short of it above, so the range of the stretch
    // can start at 0 too.
    float lo = 0.0f, hi = 0.0f;
    float* const loopLeft = const_cast<float*> (frames.getReadPointer (0));
    if (once)
    {
        float* const channels[] = { loopLeft };
        storeFrames (channels, index, source, n, lo, hi);
    }
    else
    {
        float* const both[] = { loopLeft, const_cast<float*> (frames.getReadPointer (1)) };
        storeFrames (both, index, source, n, lo, hi);
    }
    blockMinL = juce::jmin (blockMinL, lo);
    blockMaxL = juce::jmax (blockMaxL, hi);
    blockMinR = juce::jmin (blockMinR, lo);
    blockMaxR = juce::jmax (blockMaxR, hi);
}

QUILLON_ALWAYS_INLINE void CaptureLoop::flushPeakBlock() noexcept
{
    // Read first: each store may alias them, and the compiler would read them again after it.
    const float minL = blockMinL, maxL = blockMaxL, minR = blockMinR, maxR = blockMaxR;
    float* entry = peaks.data() + (size_t) currentPeakBlock * 4;
    storeRelaxed (entry[0], minL);
    storeRelaxed (entry[1], maxL);
    storeRelaxed (entry[2], minR);
    storeRelaxed (entry[3], maxR);
}
} // namespace quillon
