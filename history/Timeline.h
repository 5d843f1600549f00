#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <vector>

namespace quillon
{
class SegmentPeaks;

// One WAV file of the recording folder as the history shows it: the frames actually on disk at
// the last scan (never more than its header promises to a reader that follows the file's size).
struct HistorySegment
{
    juce::File file;
    juce::int64 firstFrame = 0; // in its run
    juce::int64 frames = 0;     // whole frames on disk at the scan
    // Where its audio starts in the file and how it is stored (read by RunReader).
    juce::int64 dataOffset = 0;
    int bitsPerSample = 0;
    bool isFloat = false;
    // What identified it at the scan: a changed size or modification time means a changed file.
    juce::int64 fileBytes = 0;
    juce::int64 modifiedMs = 0;
    // Carried a broadcast-wave stamp; false: placed by the time in its name.
    bool stamped = false;
    // Its overview (min/max at a few zoom levels), filled in the background or, for the file the
    // recorder is writing, while it is written. Never null in a published snapshot.
    std::shared_ptr<const SegmentPeaks> peaks;
};

// Segments that follow one another without a gap or an overlap: one stretch of recording.
struct HistoryRun
{
    std::vector<HistorySegment> segments; // oldest first
    double sampleRate = 0.0;
    int numChannels = 0;
    // The local clock time of its first frame, in ms since 1970 (UTC), as juce::Time keeps it.
    double startMs = 0.0;
    // Frames of all its segments at the scan.
    juce::int64 frames = 0;
    // The recorder is writing its last segment now: its end grows (see framesNow).
    bool live = false;
    // The stamp's originator reference shared by its files; empty for unstamped runs.
    juce::String originatorReference;

    // Frames now, counting what the recorder has written into a live run since the scan.
    juce::int64 framesNow() const;
    // The clock time of a frame of the run (ms since 1970, UTC).
    double clockMsAt (juce::int64 frame) const { return startMs + 1000.0 * (double) frame / sampleRate; }
    // The segment holding `frame`, or -1 outside [0, framesNow()).
    int segmentAt (juce::int64 frame) const;
};

// The recording folder as one timeline, published by RecordingHistory. Immutable once published;
// copies are cheap to hold (shared segments' peaks).
struct HistoryTimeline
{
    juce::File folder;
    std::vector<HistoryRun> runs; // oldest first; gaps between runs are gaps in time
    // Files that look like segments but could not be shown (unreadable header, foreign format).
    int skippedFiles = 0;
    // How much of the overview is built: frames with peaks over frames of all runs (1 when
    // everything is known, also for an empty folder).
    float overviewProgress = 1.0f;
    // Files whose overview this history has read from disk so far (the recorder's own segments
    // and cached files are never read): what opening the history cost.
    int filesRead = 0;
    // Counts the snapshots published by one RecordingHistory.
    juce::uint64 generation = 0;
};
} // namespace quillon
