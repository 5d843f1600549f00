#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>

// The one way into the capture loop's storage for every thread but the audio thread (paint, zoom,
// preview, export, benchmarks). A reader takes everything it needs to know about the loop in one
// section under the loop's storage lock, so what it holds belongs to one build of the loop; it
// never takes the lock again while holding it.
namespace quillon
{
class CaptureLoop;

// A stretch of absolute frame positions (frames captured since the loop was built), half-open.
struct AbsoluteRange
{
    juce::int64 start = 0;
    juce::int64 end = 0;
};

// The loop storage a paint reads: valid only while the LoopAccess it came from lives.
struct ColumnSource
{
    const float* left = nullptr;
    const float* right = nullptr;
    const float* peaks = nullptr; // minL, maxL, minR, maxR per peak block
    const std::uint8_t* rightLayout = nullptr; // where the right samples are, per peak block
    int numPeakBlocks = 0;
    int extent = 0;               // loop indices below it hold audio
};

// The loop as one reader saw it at one moment.
struct LoopSnapshot
{
    int length = 0;          // frames; 0 when there is no loop
    double rate = 0.0;       // the rate the loop was built for
    juce::int64 written = 0; // the write position: absolute frames captured into this build
    juce::uint32 build = 0;  // counts the loop's rebuilds

    // The first absolute frame the loop still holds.
    juce::int64 oldest() const noexcept;

    // The part of `range` the loop held; empty (end <= start) when none.
    AbsoluteRange heldPart (AbsoluteRange range) const noexcept;

    // The absolute frame that loop index `index` holds: of the current pass when the record line
    // has passed the index, otherwise of the previous pass (negative when the loop has not filled
    // once yet).
    juce::int64 absolutePositionOf (int index) const noexcept;

    // The absolute frames a selection of loop indices [selectionStart, selectionEnd) stands for.
    // Indices left of the record line hold the current pass, the others the previous one; a
    // selection that straddles the line is cut at it, so the clip is one stretch of time ending
    // with the newest audio. The range may reach frames the loop no longer (or not yet) holds;
    // readers clamp it with heldPart.
    AbsoluteRange rangeForSelection (int selectionStart, int selectionEnd) const noexcept;
};

// Takes a snapshot under the storage lock and lets the lock go again: for readers that need the
// loop's shape but not its frames.
LoopSnapshot snapshotOf (CaptureLoop& loop);

// Holds the storage lock (shared with other readers) for its lifetime, so no rebuild can replace
// or free the storage meanwhile; the audio thread goes on writing frames and peaks (read them
// with the functions of CaptureStorage.h). Keep it short: a rebuild on the message or a host
// thread waits for it.
class LoopAccess
{
public:
    explicit LoopAccess (CaptureLoop& loop);

    LoopAccess (const LoopAccess&) = delete;
    LoopAccess& operator= (const LoopAccess&) = delete;

    // What the loop was when the lock was taken.
    const LoopSnapshot& snapshot() const noexcept { return taken; }

    // The storage for a paint, with the extent the snapshot's write position gives.
    ColumnSource columns() const noexcept;

    // The write position now: the audio thread may have moved on since the snapshot.
    juce::int64 writtenNow() const noexcept;

    // Copies the absolute frames [start, end), clamped to what the loop holds now, into dest
    // (2 channels). False, with dest untouched, when nothing of it is held (or dest cannot be
    // allocated, then emptied).
    bool copy (juce::int64 start, juce::int64 end, juce::AudioBuffer<float>& dest) const;

private:
    CaptureLoop& loop;
    const juce::ScopedReadLock lock;
    const LoopSnapshot taken;
};
} // namespace quillon
