#pragma once

#include "platform/AlwaysInline.h"
#include "platform/SegmentLocks.h"
#include "recorder/CopyRun.h"
#include "recorder/FrameMarks.h"
#include "recorder/RingPositions.h"
#include "recorder/SegmentObserver.h"
#include "recorder/SegmentWriter.h"
#include "recorder/SpanMilliseconds.h"
#include "wav/SegmentStamp.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <array>
#include <atomic>
#include <memory>

namespace quillon
{
// Writes everything the processor captures to 30-second WAV segment files on a low-priority
// thread. The audio thread only copies into a lock-free single-producer, single-consumer queue.
class DiskRecorder : public juce::Thread
{
public:
    DiskRecorder();
    // Stops the thread, which first writes what is still queued (for up to a second), then
    // finishes the last segment file.
    ~DiskRecorder() override;

    void run() override;

    // Audio thread: copies one run of stereo frames into the queue, or drops the whole run when it
    // does not fit. Wait-free: never blocks, allocates or wakes the disk thread. A run whose two
    // channels are one (left == right) is queued once and written to both channels of the file.
    // Also notes where the stream breaks (a dropped run, audio arriving more than stallMs after the
    // previous run's frames would have ended) with the clock time, so every segment file is
    // stamped with the moment of its first frame and the run of contiguous segments it belongs to
    // (SegmentStamp.h).
    void push (const float* left, const float* right, int numSamples) noexcept
    {
        push (left, right, numSamples, juce::Time::currentTimeMillis());
    }
    // The same, for a run that arrived at clock time `now` (read by a caller that needs it too).
    // Inline for nearly every run (one that fits, kept as the one before, following on in time);
    // whatever needs a mark or is dropped goes out of line.
    QUILLON_ALWAYS_INLINE void push (const float* left, const float* right, int numSamples, juce::int64 now) noexcept
    {
        if (numSamples > 0 && (left == right) == pushedOnce && ! streamBroken && fifo.hasRoomFor (numSamples)
            && ! stalled (now, sampleRate.load (std::memory_order_relaxed)))
            queue (left, right, numSamples, pushedOnce, now);
        else
            pushNoting (left, right, numSamples, now);
    }

    // Any thread but the audio thread. An empty File switches background recording off. Always
    // closes the open segment file, even when the folder is unchanged. Frames pushed after the
    // call returns never go into the file that was open.
    void setFolder (const juce::File& folder);
    juce::File getFolder() const;

    // A rate a WAV file cannot state (below 1 Hz, not finite, beyond 32 bits) is ignored; a
    // different one starts a new file.
    void setSampleRate (double newRate);

    // Who is told what goes into the segment files (see SegmentObserver), or nobody. Any thread;
    // once it returns, the observer it replaced is called no more.
    void setObserver (quillon::SegmentObserver* newObserver);

    // Frames waiting for the disk thread, at this instant. Any thread.
    int getNumQueuedFrames() const noexcept;

    // What became of the audio most recently taken from the queue. Only the disk thread sets it;
    // the editor shows it. A fault stays until a segment file is started again (tried about once
    // a second while audio arrives); with no audio arriving it stays as it was last found.
    enum class Status
    {
        off,               // no folder set: background recording is off by choice
        recording,         // a folder is set and no fault was met
        diskFull,          // the volume holding the folder has no room
        folderNotWritable, // the folder cannot be made, or no file can be written in it
    };
    Status getStatus() const noexcept { return status.load (std::memory_order_relaxed); }

    // What a new recorder writes and keeps until its owner says otherwise (the settings start there).
    static constexpr int defaultBitDepth = 24;
    static constexpr double defaultKeepMinutes = 10.0;

    std::atomic<int> bitDepth { defaultBitDepth };

    static constexpr int queueCapacity = 0x100000;
    // The most frames one turn takes from the queue (and releases from it).
    static constexpr int chunkFrames = 8192;
    // The frames the thread packs before it writes them in one go, when turns follow each other
    // with more audio ready (a backlog): large writes cost the file system far less per byte than
    // a turn's. More than the half second between header updates (which write what is packed) at
    // any common rate, so those set the size of a backlog's writes.
    static constexpr int packFrames = 16 * chunkFrames;
    static constexpr double segmentSeconds = 30.0;
    // The open segment's header is updated after this much new audio, or this long after its last
    // update while new frames wait for one: with the queue's poll on top, a crash costs the open
    // file less than a second.
    static constexpr double headerUpdateSeconds = 0.5;
    // After a segment file could not be started (the folder cannot be made, the file cannot be
    // opened, the writer cannot be created, the disk is full), a new one is tried at most this
    // often: each try costs system calls, and on a full disk makes a file and removes it again,
    // which every folder watcher and sync client sees.
    static constexpr juce::uint32 openRetryMs = 1000;
    // Audio arriving this much later than the end of the previous run's frames (a pause, a host
    // that stopped processing) starts a new run of segments: the frames before and after do not
    // join in time.
    static constexpr juce::int64 stallMs = 2000;
    // Segment files looked at per turn for an unfinished header: a folder of thousands of them
    // never holds the queue up for long.
    static constexpr int mendFilesPerTurn = 16;

private:
    void closeFile();
    // Opens the segment whose first frame is the stream's frame `streamFrame`.
    void openNewFile (juce::int64 streamFrame);
    // A full disk: finishes the file with what reached it and holds the next one back.
    void closeAfterFailedWrite (juce::uint32 tryStartMs);
    void pruneOldFiles();

    // One turn's share of the queue: adopts a requested folder, then writes (or, with recording
    // off, discards) up to chunkFrames ready frames. False when nothing was ready.
    bool takeChunk();
    // Writes the ready frames of the queue from index `start` on, in at most two pieces where
    // the queue wraps, straight from the queue storage (the chunk leaves the queue only after).
    void writeChunk (int start1, int size1, int start2, int size2);
    // One piece of at most chunkFrames frames into the open file (packed, written when the pack is
    // full); false when a write failed.
    bool writePiece (const float* left, const float* right, int numFrames);
    // Writes what the open file's writer has packed; a failure is a full disk's.
    void writePackedFrames();
    void updateHeaderIfDue();
    void retentionTick();
    // Mends a few of the folder's unfinished segments (left by a killed recorder) per turn.
    void mendStep();

    quillon::RingPositions<queueCapacity> fifo;
    juce::AudioBuffer<float> fifoBuffer;

public:
    std::atomic<double> sampleRate { 44100.0 };
    std::atomic<double> keepMinutes { defaultKeepMinutes };

private:
    juce::CriticalSection folderLock;
    juce::File pendingFolder;
    std::atomic<bool> reopenRequested { false };

    // Owned by the disk thread.
    std::unique_ptr<quillon::SegmentWriter> writer;
    juce::File currentFolder;
    juce::int64 samplesInFile = 0;
    juce::uint32 lastPruneMs = 0;

    // The open segment, also owned by the disk thread: its file, its length and header-update
    // state.
    juce::File currentFile;
    juce::int64 fileLength = 0;
    juce::int64 headerUpdateFrames = 0;
    juce::int64 framesSinceHeaderUpdate = 0;
    juce::uint32 lastHeaderUpdateMs = 0;
    bool writeFailed = false;
    // Keeps every other recorder from mending the open segment.
    std::unique_ptr<quillon::platform::WritingMark> writingMark;

    // The segment files of the folder recording went into last, still to be looked at for a
    // header that a killed recorder left behind. Disk thread.
    juce::RangedDirectoryIterator mendScan;

    // Frames packed for the file, made once by the thread: room for packFrames at any depth (two
    // 32-bit floats a frame at most).
    static constexpr int maxStereoFrameBytes = 8;
    juce::HeapBlock<char> packed;

    // Whether the last try to start a segment failed, or its file was cut short by a full disk,
    // and when that try began (taken before it, so a retry is never held back more than
    // openRetryMs after the cause went). Disk thread.
    bool openFailed = false;
    juce::uint32 openFailedAtMs = 0;

    // Where the audio thread found the stream broken: the stream frame (counted over every frame
    // the queue took) from which a new run starts, and the clock time of that frame.
    struct RunStart
    {
        juce::int64 frame = 0;
        juce::int64 clockMs = 0;
    };
    static constexpr int runStartCapacity = 256;
    quillon::FrameMarks<RunStart, runStartCapacity> runStarts;
    // Where the queue switches between runs kept in both channels and runs kept once (in channel
    // 0, standing for both): the stream frame from which on the new layout holds.
    struct LayoutChange
    {
        juce::int64 frame = 0;
        bool once = false;
    };
    quillon::FrameMarks<LayoutChange, runStartCapacity> layoutChanges;
    bool pushedOnce = false; // audio thread: the layout of the latest queued run
    bool takenOnce = false;  // disk thread: the layout of the frames taken next
    // Applies the layout changes noted up to the next frame; the frames the next chunk may hold
    // before the next change.
    int framesBeforeNextLayoutChange (int wanted);

    // Audio thread only: frames the queue took, and the previous run's clock time and length.
    juce::int64 pushedFrames = 0;
    juce::int64 lastPushMs = 0;
    int lastPushFrames = 0;
    quillon::SpanMilliseconds runMs;
    bool streamBroken = true; // the next accepted run starts a new run of segments

    // Audio thread: push for a run that may need a mark noted (a break, a change of layout) or be
    // dropped.
    void pushNoting (const float* left, const float* right, int numSamples, juce::int64 now) noexcept;
    // Audio thread: whether a run arriving at `now` comes more than stallMs after the previous
    // run's frames would have ended.
    QUILLON_ALWAYS_INLINE bool stalled (juce::int64 now, double rate) noexcept
    {
        return now - (lastPushMs + runMs.of (lastPushFrames, rate)) > stallMs;
    }
    // Audio thread: copies a run that fits into the queue (its left channel alone when `once`)
    // and publishes it.
    QUILLON_ALWAYS_INLINE void queue (const float* left, const float* right, int numSamples, bool once, juce::int64 now) noexcept
    {
        const auto span = fifo.toWrite (numSamples);
        // The queue storage is written only in its free region, which the disk thread does not read.
        auto* const* channels = fifoBuffer.getArrayOfWritePointers();
        copyRun (channels[0] + span.start1, left, span.size1);
        if (! once)
            copyRun (channels[1] + span.start1, right, span.size1);
        if (span.size2 > 0)
        {
            copyRun (channels[0] + span.start2, left + span.size1, span.size2);
            if (! once)
                copyRun (channels[1] + span.start2, right + span.size1, span.size2);
        }
        fifo.finishedWrite (numSamples);
        pushedFrames += numSamples;
        lastPushMs = now;
        lastPushFrames = numSamples;
    }

    // Disk thread: the run of segments being written. Frames taken from the queue so far; the
    // latest run start the audio thread noted (the clock every frame's time is counted from);
    // the run's id, first frame and time reference, and whether the next segment starts a new
    // run (after lost frames, or in another folder or at another rate).
    juce::int64 takenFrames = 0;
    RunStart clock;
    quillon::SegmentStamp currentRun;
    juce::int64 runFirstFrame = 0;
    double runRate = 0.0;
    bool newRunDue = true;
    // Takes the run starts noted up to the next frame from the queue; the frames the next chunk
    // may hold before the next run start.
    int framesBeforeNextRunStart (int wanted);
    // The open segment's stamp, for a repair that rewrites its header.
    juce::StringPairArray currentStamp;

    // Why the folder cannot take audio now: a full volume, or anything else.
    Status failureStatus() const;
    std::atomic<Status> status { Status::off };
    // Held by the disk thread around each call of the observer, and to replace it.
    juce::CriticalSection observerLock;
    quillon::SegmentObserver* observer = nullptr;

    JUCE_DECLARE_NON_COPYABLE (DiskRecorder)
    JUCE_DECLARE_NON_MOVEABLE (DiskRecorder)
};
} // namespace quillon
