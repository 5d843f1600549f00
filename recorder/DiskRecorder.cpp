#include "recorder/DiskRecorder.h"
#include "platform/FileSpace.h"
#include "platform/SegmentLocks.h"
#include "recorder/RetentionPass.h"
#include "recorder/SegmentRepair.h"
#include "wav/ProductName.h"
#include "wav/WavNaming.h"

#include <cmath>

namespace quillon
{
namespace
{
constexpr int streamBufferBytes = 32768;
constexpr int idleWaitMs = 50;
constexpr juce::uint32 pruneIntervalMs = 5000;
// What is still queued when the thread is stopped goes to disk, for at most this long.
constexpr juce::uint32 finalDrainMs = 1000;
// A volume with less room than this counts as full: a failure there is the lack of space.
constexpr juce::int64 fullVolumeBytes = 256 * 1024;

// Every recorder of the process picks and creates its file names under this lock, so instances
// recording into one folder within the same second get distinct files.
juce::CriticalSection& segmentCreationLock()
{
    static juce::CriticalSection lock;
    return lock;
}
} // namespace

DiskRecorder::DiskRecorder()
    : juce::Thread (juce::String (productName) + " disk")
{
    fifoBuffer.setSize (2, queueCapacity);
    fifoBuffer.clear();
    clock.clockMs = juce::Time::currentTimeMillis();
    startThread (juce::Thread::Priority::low);
}

DiskRecorder::~DiskRecorder()
{
    stopThread (3000);
    closeFile();
}

void DiskRecorder::pushNoting (const float* left, const float* right, int numSamples, juce::int64 now) noexcept
{
    if (numSamples <= 0)
        return;
    if (! fifo.hasRoomFor (numSamples))
    {
        streamBroken = true;
        return;
    }

    // A change of layout is noted before its frames are queued. Without room to note it, a run
    // kept once goes on in both channels; a run in two channels is dropped as one that does not fit.
    bool once = left == right;
    if (once != pushedOnce && ! layoutChanges.hasRoom())
    {
        if (! once)
        {
            streamBroken = true;
            return;
        }
        once = false;
    }

    const double rate = sampleRate.load (std::memory_order_relaxed);
    if (stalled (now, rate))
        streamBroken = true;
    if (streamBroken)
    {
        // With no room to note the break, the run is dropped as one that does not fit.
        if (! runStarts.hasRoom())
            return;
        // The frames arrived over the run's own length before now.
        runStarts.add ({ pushedFrames, now - runMs.of (numSamples, rate) });
        streamBroken = false;
    }
    if (once != pushedOnce)
    {
        layoutChanges.add ({ pushedFrames, once });
        pushedOnce = once;
    }
    queue (left, right, numSamples, once, now);
}

void DiskRecorder::setFolder (const juce::File& folder)
{
    {
        const juce::ScopedLock sl (folderLock);
        pendingFolder = folder;
    }
    reopenRequested.store (true);
}

juce::File DiskRecorder::getFolder() const
{
    const juce::ScopedLock sl (folderLock);
    return pendingFolder;
}

void DiskRecorder::setSampleRate (double newRate)
{
    // The WAV header holds the rate as a 32-bit whole number of Hz.
    if (! (newRate >= 1.0 && newRate < 2147483648.0))
        return;
    if (newRate != sampleRate.load())
    {
        sampleRate.store (newRate);
        reopenRequested.store (true);
    }
}

void DiskRecorder::setObserver (quillon::SegmentObserver* newObserver)
{
    const juce::ScopedLock sl (observerLock);
    observer = newObserver;
}

int DiskRecorder::getNumQueuedFrames() const noexcept
{
    return fifo.numReady();
}

void DiskRecorder::closeFile()
{
    // Data still buffered goes out first, so a disk that fills up right now is noticed and the
    // file repaired, rather than left to a header rewrite that cannot succeed.
    if (writer != nullptr && ! writer->flush())
        writeFailed = true;

    const double rate = writer != nullptr ? writer->getSampleRate() : 0.0;
    const int bits = writer != nullptr ? writer->getBitsPerSample() : 0;
    const bool holdsNoFrames = writer != nullptr && samplesInFile == 0;
    const bool wasOpen = writer != nullptr;
    writer.reset();

    // A segment without audio is only a header: nothing to keep. One cut short gives back the
    // space set aside for the rest, while its mark still keeps menders out.
    if (writeFailed && currentFile != juce::File())
        quillon::keepOnlyFramesOnDisk (currentFile, rate, bits, currentStamp);
    else if (holdsNoFrames)
        currentFile.deleteFile();
    else if (wasOpen && samplesInFile < fileLength)
        quillon::platform::releaseSpacePastEnd (currentFile);
    writingMark.reset();
    if (wasOpen)
    {
        const juce::ScopedLock sl (observerLock);
        if (observer != nullptr)
            observer->segmentClosed (currentFile);
    }

    currentFile = juce::File();
    writeFailed = false;
    samplesInFile = 0;
    framesSinceHeaderUpdate = 0;
}

void DiskRecorder::openNewFile (juce::int64 streamFrame)
{
    closeFile();

    if (currentFolder == juce::File() || ! quillon::createWavFolder (currentFolder))
        return;

    const double rate = sampleRate.load();
    const int depth = bitDepth.load();

    // The first frame's clock time, counted from the latest break the audio thread noted.
    const auto firstFrameMs = clock.clockMs + (juce::int64) std::floor ((double) (streamFrame - clock.frame) * 1000.0 / rate);
    if (newRunDue || rate != runRate)
    {
        currentRun.runId = quillon::newRunId();
        currentRun.firstFrame = juce::Time (firstFrameMs);
        currentRun.timeReference = quillon::framesSinceLocalMidnight (currentRun.firstFrame, rate);
        runFirstFrame = streamFrame;
        runRate = rate;
        newRunDue = false;
    }
    quillon::SegmentStamp stamp = currentRun;
    stamp.firstFrame = juce::Time (firstFrameMs);
    stamp.timeReference = currentRun.timeReference + (streamFrame - runFirstFrame);
    auto metadata = quillon::stampMetadata (stamp);

    juce::File file;
    std::unique_ptr<juce::FileOutputStream> out;
    {
        const juce::ScopedLock sl (segmentCreationLock());
        file = quillon::timeStampedWavFile (currentFolder, juce::Time::getCurrentTime());
        out = std::make_unique<juce::FileOutputStream> (file, streamBufferBytes);
    }
    if (out->failedToOpen())
        return;
    // Marked before the header is written: another recorder that looks at the file earlier sees
    // no WAV file in it yet.
    auto mark = std::make_unique<quillon::platform::WritingMark> (file);

    const auto length = (juce::int64) (rate * segmentSeconds);
    auto made = quillon::SegmentWriter::create (std::move (out), rate, depth, metadata, length, packed.get(), packFrames);
    if (made == nullptr)
    {
        // An unusable bit depth, say: the empty file must not stay behind (the stream is closed).
        file.deleteFile();
        return;
    }

    // The header goes to disk at once, so even a file cut short before its first update is a
    // valid WAV file. A disk too full to take it gets no file at all.
    if (! made->flush())
    {
        made.reset();
        file.deleteFile();
        return;
    }

    // The whole segment's space, so its writes only copy. A disk without that room records what
    // fits, as it would without the reservation.
    if (const auto bytes = made->fileBytesFor (length); bytes > 0)
        quillon::platform::reserveSpace (file, bytes);

    writer = std::move (made);
    currentStamp = std::move (metadata);
    writingMark = std::move (mark);
    currentFile = file;
    fileLength = length;
    headerUpdateFrames = juce::jmax ((juce::int64) 1, (juce::int64) (rate * headerUpdateSeconds));
    framesSinceHeaderUpdate = 0;
    lastHeaderUpdateMs = juce::Time::getMillisecondCounter();

    const juce::ScopedLock sl (observerLock);
    if (observer != nullptr)
        observer->segmentOpened (currentFile, rate);
}

void DiskRecorder::closeAfterFailedWrite (juce::uint32 tryStartMs)
{
    writeFailed = true;
    newRunDue = true; // frames were lost
    closeFile();
    openFailed = true;
    openFailedAtMs = tryStartMs;
    status.store (failureStatus());
}

DiskRecorder::Status DiskRecorder::failureStatus() const
{
    // The volume the folder is on, or would be on: a missing folder is looked up through its
    // nearest existing parent. A volume that cannot be asked (a missing drive) is no full disk.
    auto onVolume = currentFolder;
    while (! onVolume.exists() && onVolume.getParentDirectory() != onVolume)
        onVolume = onVolume.getParentDirectory();
    const bool full = onVolume.getVolumeTotalSize() > 0 && onVolume.getBytesFreeOnVolume() < fullVolumeBytes;
    return full ? Status::diskFull : Status::folderNotWritable;
}

void DiskRecorder::pruneOldFiles()
{
    quillon::pruneSegmentFiles (currentFolder, keepMinutes.load(), juce::Time::currentTimeMillis(),
                                writer != nullptr ? currentFile : juce::File());
}

bool DiskRecorder::writePiece (const float* left, const float* right, int numFrames)
{
    const bool written = writer->write (left, right, numFrames);
    if (written)
    {
        const juce::ScopedLock sl (observerLock);
        if (observer != nullptr)
            observer->segmentFrames (left, right, numFrames);
    }
    return written;
}

void DiskRecorder::writeChunk (int start1, int size1, int start2, int size2)
{
    // Read before anything is tried: a failed try is stamped no later than it began.
    const auto now = juce::Time::getMillisecondCounter();

    // Where an open file can be deleted (with its folder, say), what follows would go nowhere:
    // the next frames start a new segment instead, recreating the folder. Looked at as frames
    // start to gather for the next write, not at every turn of a backlog.
    if (writer != nullptr && writer->getPackedFrames() == 0 && ! writingMark->fileIsStillThere())
        closeFile();

    // Plain pointers: the queue buffer's clear flag belongs to the audio thread.
    const float* const left = fifoBuffer.getReadPointer (0);
    // A chunk holds frames of one layout only.
    const float* const right = takenOnce ? left : fifoBuffer.getReadPointer (1);
    const int numFrames = size1 + size2;
    for (int done = 0; done < numFrames;)
    {
        if (writer == nullptr || samplesInFile >= fileLength)
        {
            // Whatever stopped the last try loses this audio either way, unless it went meanwhile:
            // it is tried again only once in a while.
            if (openFailed && now - openFailedAtMs < openRetryMs)
            {
                newRunDue = true; // the rest of the chunk is lost
                return;
            }
            openNewFile (takenFrames + done);
            openFailed = writer == nullptr;
            status.store (openFailed ? failureStatus() : Status::recording);
            if (openFailed)
            {
                openFailedAtMs = now;
                newRunDue = true;
                return; // the rest of the chunk is lost; a later chunk tries again
            }
        }

        // Up to the end of the file, and of the queue piece the position is in.
        const int index = done < size1 ? start1 + done : start2 + done - size1;
        const int pieceLeft = done < size1 ? size1 - done : numFrames - done;
        const int piece = (int) juce::jmin ((juce::int64) pieceLeft, fileLength - samplesInFile);
        if (! writePiece (left + index, right + index, piece))
        {
            // A full disk: finish the file with what really reached it. The next chunk starts a
            // new one, so recording resumes by itself once there is room again.
            closeAfterFailedWrite (now);
            return;
        }
        samplesInFile += piece;
        framesSinceHeaderUpdate += piece;
        done += piece;
        // A finished segment is on its way to disk at once, not when the next one starts.
        if (samplesInFile == fileLength && ! writer->writePacked())
        {
            closeAfterFailedWrite (now);
            return;
        }
    }
}

void DiskRecorder::writePackedFrames()
{
    const auto now = juce::Time::getMillisecondCounter();
    if (writer != nullptr && ! writer->writePacked())
        closeAfterFailedWrite (now);
}

void DiskRecorder::updateHeaderIfDue()
{
    if (writer == nullptr || framesSinceHeaderUpdate == 0)
        return;

    const auto now = juce::Time::getMillisecondCounter();
    if (framesSinceHeaderUpdate < headerUpdateFrames && now - lastHeaderUpdateMs < (juce::uint32) (headerUpdateSeconds * 1000.0))
        return;

    // Rewrites the header for the frames so far and hands the buffered data to the system, so a
    // killed process leaves a file that plays up to here.
    const bool flushed = writer->flush();
    framesSinceHeaderUpdate = 0;
    lastHeaderUpdateMs = now;
    if (! flushed)
        closeAfterFailedWrite (now);
}

bool DiskRecorder::takeChunk()
{
    // The ready count is read before the request is taken: any frame pushed after a setFolder
    // returned is then written only after the old file was closed.
    const int ready = fifo.numReady();

    if (reopenRequested.exchange (false))
    {
        closeFile();
        openFailed = false; // another folder (or the same one) is tried at once
        juce::File requested;
        {
            const juce::ScopedLock sl (folderLock);
            requested = pendingFolder;
        }
        // Recording starts into another folder: its segments left unfinished by a killed
        // recorder are mended from the next turns on; its files start a run of their own.
        if (requested != currentFolder)
        {
            mendScan = requested == juce::File() ? juce::RangedDirectoryIterator()
                                                 : juce::RangedDirectoryIterator (requested, false, quillon::segmentWildcard,
                                                                                  juce::File::findFiles);
            newRunDue = true;
        }
        currentFolder = requested;
        // A folder's fault stays shown until its first chunk tells otherwise.
        if (currentFolder == juce::File())
            status.store (Status::off);
        else if (status.load() == Status::off)
            status.store (Status::recording);
    }

    if (ready == 0)
        return false;

    const int wanted = framesBeforeNextLayoutChange (framesBeforeNextRunStart (juce::jmin (ready, chunkFrames)));
    const auto span = fifo.toRead (wanted);
    if (currentFolder != juce::File())
        writeChunk (span.start1, span.size1, span.start2, span.size2);

    // Written or not, the chunk leaves the queue.
    fifo.finishedRead (span.size1 + span.size2);
    takenFrames += span.size1 + span.size2;
    return true;
}

int DiskRecorder::framesBeforeNextRunStart (int wanted)
{
    return runStarts.framesBeforeNext (takenFrames, wanted, [this] (const RunStart& start) {
        // The frames from here on do not join the open segment's.
        closeFile();
        clock = start;
        newRunDue = true;
    });
}

int DiskRecorder::framesBeforeNextLayoutChange (int wanted)
{
    return layoutChanges.framesBeforeNext (takenFrames, wanted, [this] (const LayoutChange& change) { takenOnce = change.once; });
}

void DiskRecorder::retentionTick()
{
    const auto now = juce::Time::getMillisecondCounter();
    if (now - lastPruneMs > pruneIntervalMs)
    {
        lastPruneMs = now;
        if (currentFolder != juce::File())
            pruneOldFiles();
    }
}

void DiskRecorder::mendStep()
{
    // The open segment is passed over here; every other recorder's is held by its mark.
    for (int n = 0; n < mendFilesPerTurn && mendScan != juce::RangedDirectoryIterator(); ++n, ++mendScan)
    {
        const auto file = mendScan->getFile();
        if (quillon::isOwnSegmentName (file.getFileName()) && file != currentFile)
            quillon::mendSegmentHeader (file);
    }
}

void DiskRecorder::run()
{
    packed.malloc ((size_t) packFrames * (size_t) maxStereoFrameBytes);

    while (! threadShouldExit())
    {
        // A backlog is drained at full speed, its turns gathered into large writes; a turn that
        // leaves the queue empty writes what it packed, so audio in step with the thread reaches
        // the file every poll. An empty queue is polled (push never signals).
        const bool took = takeChunk();
        if (fifo.numReady() == 0)
            writePackedFrames();
        if (! took)
            wait (idleWaitMs);
        updateHeaderIfDue();
        mendStep();
        retentionTick();
    }

    // Frames captured before the stop still belong in the last segment file.
    const auto start = juce::Time::getMillisecondCounter();
    while (juce::Time::getMillisecondCounter() - start < finalDrainMs && takeChunk())
    {
    }
}
} // namespace quillon
