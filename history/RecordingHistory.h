#pragma once

#include "history/Timeline.h"
#include "recorder/SegmentObserver.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <memory>

namespace quillon
{
class SegmentPeaks;

// The recording folder as a timeline: scans the folder for our segment files (the retention
// pass's match), joins them into runs, builds their overview and publishes it all as immutable
// HistoryTimeline snapshots. Owned by the processor, beside the recorder, so the segments the
// recorder writes get their peaks as they are written (it is the recorder's SegmentObserver),
// whether or not a window is open; the history view asks for snapshots.
//
// Threads: a thread of its own ("Quillon history", low priority) scans, reads older files in the
// background and keeps the peak cache (one file per recording folder in `cacheFolder`, never in
// the recording folder); the disk thread feeds the open segment's peaks through the observer
// calls (a few comparisons per frame, no lock beyond the one that keeps the observer alive);
// nothing runs on the audio thread. Everything public may be called from any thread; the
// message thread never waits for a scan or a file.
//
// It never writes, renames or deletes a file of the recording folder.
// Where the processor's history keeps its peak cache: "Quillon/history" in the user's cache folder.
juce::File historyCacheFolder();

class RecordingHistory : private SegmentObserver
{
public:
    // `folder` names the recording folder at each scan (the recorder's, say: an empty File is
    // no folder); the peak cache goes into `cacheFolder` (an empty File: no cache).
    RecordingHistory (std::function<juce::File()> folder, juce::File cacheFolder);
    ~RecordingHistory() override;

    // What the recorder tells (DiskRecorder::setObserver).
    SegmentObserver& observer() noexcept { return *this; }

    // While at least one Watch lives, the folder is scanned at once and then every rescanMs, and
    // the overview of files without one is built. Without a watcher nothing is scanned or read
    // (the recorder's own segments still get their peaks).
    class Watch
    {
    public:
        explicit Watch (RecordingHistory&);
        ~Watch();

    private:
        RecordingHistory& history;
        JUCE_DECLARE_NON_COPYABLE (Watch)
    };

    // The latest timeline (an empty one before the first scan). Cheap: a shared pointer copy.
    std::shared_ptr<const HistoryTimeline> snapshot() const;
    // Goes up whenever a new snapshot is published or more of the overview became known (also
    // the live segment's peaks, about every headerUpdate of the recorder): repaint when changed.
    juce::uint64 changeCount() const noexcept { return changes.load (std::memory_order_acquire); }
    // Asks for a scan now (say after a read failed because a file vanished); returns at once.
    void rescan();

    static constexpr int rescanMs = 2000;

private:
    void segmentOpened (const juce::File& file, double sampleRate) override;
    void segmentFrames (const float* left, const float* right, int numFrames) override;
    void segmentClosed (const juce::File& file) override;

    struct Worker;
    std::unique_ptr<Worker> worker;
    std::atomic<juce::uint64> changes { 0 };

    JUCE_DECLARE_NON_COPYABLE (RecordingHistory)
    JUCE_DECLARE_NON_MOVEABLE (RecordingHistory)
};
} // namespace quillon
