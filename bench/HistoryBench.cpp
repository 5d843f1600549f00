// The recording history's model side, each time against a baseline measured in the same run.
//
// HistoryOpenCached: opening the history of a folder of 48 kHz stereo 24-bit 30-second segments
// whose overview is cached (360, 1440 and 2880 files: 3, 12 and 24 hours, to show how the cost
// grows), up to the first snapshot that a view can draw whole (every file placed, every peak
// known, and the 1600 columns of the whole timeline queried for both channels), against the loop
// view's first frame (a QuillonEditor made on a processor with a full 30-second loop and its first
// paint into a 1600 x 120 image): "vsLoopFirstFrame" is the ratio. The history view's own paint
// (drawing those columns) is not part of it.
// The folder is made cheaply: each file is a valid header and a sparse hole of 30 s of silence,
// and the cache is written once by the history's own PeakCache from the overview of one such file
// (the overview the history would build of each of them).
//
// HistoryBuildUncached: building the overview of 16 such files holding real audio (138 MB, in
// the page cache after the first pass), against reading the same files with read(2) in 1 MiB
// pieces: "vsRead" is the ratio. Meanwhile this thread plays the message thread: it asks for a
// snapshot and queries the whole timeline's 1600 columns every millisecond; "messageWorstMs" is
// the longest such call (one frame at 60 fps is 16.7 ms).
//
// HistoryDragClip: dragging 10 minutes out of the history at each of the recorder's bit depths,
// the way the history view does it (ClipInProgress over HistoryFrames of the run the folder scan
// found, trim off, the clip complete on disk), against copying the same bytes: reading the data
// the selection covers from the segment files with read(2) in 1 MiB pieces and writing each
// piece with write(2) to a new file in the clip folder. The folder is written once per process
// by the real DiskRecorder: 11 minutes of signature audio in 30-second segments of one run; the
// selection starts 15 s into it, so both its ends lie inside a file. The two alternate, the order
// flipping each iteration, with the page cache warm for both; "vsCopy" is the median of the
// per-iteration ratios, "vsCopyMin" and "vsCopyMax" their spread.
#include "bench/support/Median.h"
#include "editor/QuillonEditor.h"
#include "export/ClipInProgress.h"
#include "export/ClipStamp.h"
#include "export/HistoryFrames.h"
#include "history/FolderScan.h"
#include "history/OverviewQuery.h"
#include "history/PeakBuilder.h"
#include "history/PeakCache.h"
#include "history/RecordingHistory.h"
#include "history/SegmentPeaks.h"
#include "recorder/DiskRecorder.h"
#include "support/ScratchFolders.h"
#include "support/SegmentReading.h"
#include "wav/ClipFolder.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fcntl.h>
#include <map>
#include <optional>
#include <unistd.h>

namespace
{
using Clock = std::chrono::steady_clock;

constexpr double rate = 48000.0;
constexpr int segmentFrames = 30 * 48000;
constexpr int columns = 1600;

double secondsSince (Clock::time_point start) { return std::chrono::duration<double> (Clock::now() - start).count(); }

juce::Time firstFileTime() { return juce::Time (2026, 11, 20, 0, 0, 0, 0, true); }

juce::String nameAt (int k)
{
    return "Quillon_" + (firstFileTime() + juce::RelativeTime::seconds (30.0 * k)).formatted ("%Y%m%d_%H%M%S") + ".wav";
}

// A segment file of the recorder's format: the framework writer's header for `frames` frames,
// then either the audio or (audio null) a sparse hole of silence.
void writeSegment (const juce::File& file, const juce::AudioBuffer<float>* audio)
{
    {
        auto* stream = new juce::FileOutputStream (file);
        stream->setPosition (0);
        stream->truncate();
        std::unique_ptr<juce::AudioFormatWriter> writer (
            juce::WavAudioFormat().createWriterFor (stream, rate, 2, 24, {}, 0));
        if (audio != nullptr)
            writer->writeFromAudioSampleBuffer (*audio, 0, segmentFrames);
    }
    if (audio == nullptr)
    {
        // The header of an empty file, then the data chunk's size set and the hole made.
        const auto header = file.getSize();
        juce::FileOutputStream out (file);
        out.setPosition (4);
        out.writeInt ((int) (header - 8 + segmentFrames * 6));
        out.setPosition (header - 4);
        out.writeInt (segmentFrames * 6);
        out.flush();
        ::truncate (file.getFullPathName().toRawUTF8(), header + (off_t) segmentFrames * 6);
    }
}

struct CachedFolder
{
    juce::File folder, cache;
};

const CachedFolder& cachedFolder (int files)
{
    static std::map<int, CachedFolder> made;
    auto& f = made[files];
    if (f.folder != juce::File())
        return f;
    f.folder = quillon::test::makeScratchFolder ("history-" + juce::String (files));
    f.cache = quillon::test::makeScratchFolder ("history-cache-" + juce::String (files));
    std::vector<quillon::PlacedSegment> placed;
    std::shared_ptr<quillon::SegmentPeaks> peaks;
    for (int k = 0; k < files; ++k)
    {
        const auto file = f.folder.getChildFile (nameAt (k));
        writeSegment (file, nullptr);
        auto p = *quillon::placeSegment (
            { file, file.getSize(), file.getLastModificationTime().toMilliseconds() });
        if (peaks == nullptr)
        {
            peaks = std::make_shared<quillon::SegmentPeaks> (2, p.segment.frames);
            quillon::buildPeaksFromFile (p.segment, 2, *peaks, [] { return false; });
        }
        p.segment.peaks = peaks;
        placed.push_back (std::move (p));
    }
    quillon::PeakCache (f.cache, f.folder).rewrite (placed);
    return f;
}

// Queries what a view of the whole timeline draws: both channels of every column.
void queryWholeTimeline (const quillon::HistoryTimeline& timeline)
{
    static std::vector<float> mins (columns), maxs (columns);
    for (const auto& run : timeline.runs)
        for (int c = 0; c < 2; ++c)
            quillon::overviewColumns (run, c, 0, run.frames, columns, mins.data(), maxs.data());
    benchmark::DoNotOptimize (mins.data());
}

int segmentsIn (const quillon::HistoryTimeline& t)
{
    int n = 0;
    for (const auto& run : t.runs)
        n += (int) run.segments.size();
    return n;
}

// Seconds from making the history to its first snapshot of every file with every peak known.
double openHistory (const CachedFolder& f, int files, int& filesRead)
{
    const auto start = Clock::now();
    quillon::RecordingHistory history ([folder = f.folder] { return folder; }, f.cache);
    quillon::RecordingHistory::Watch watch (history);
    for (;;)
    {
        const auto t = history.snapshot();
        if (segmentsIn (*t) == files && t->overviewProgress == 1.0f)
        {
            queryWholeTimeline (*t);
            filesRead = t->filesRead;
            return secondsSince (start);
        }
        std::this_thread::yield();
    }
}

// Seconds from making the loop's editor to its first frame painted.
double loopFirstFrame (quillon::QuillonProcessor& processor, juce::Image& image)
{
    const auto start = Clock::now();
    quillon::QuillonEditor editor (processor, {});
    editor.stopTimer();
    editor.timerCallback();
    juce::Graphics g (image);
    editor.paint (g);
    return secondsSince (start);
}

void HistoryOpenCached (benchmark::State& state)
{
    const int files = (int) state.range (0);
    const auto& f = cachedFolder (files);

    quillon::QuillonProcessor processor;
    processor.prepareToPlay (rate, 4096);
    processor.uiW = columns;
    processor.uiH = 120;
    juce::AudioBuffer<float> block (2, 4096);
    for (int k = 0; k < block.getNumSamples(); ++k)
        for (int c = 0; c < 2; ++c)
            block.setSample (c, k, 0.5f * std::sin (0.01f * (float) k + (float) c));
    juce::MidiBuffer midi;
    for (juce::int64 done = 0; done < (juce::int64) (31 * rate); done += block.getNumSamples())
        processor.processBlock (block, midi);
    juce::Image image (juce::Image::ARGB, columns, 120, true, juce::SoftwareImageType());

    // The first editor of a process sets up fonts and caches that every later one finds made.
    loopFirstFrame (processor, image);
    double historyTime = 0.0, loopTime = 0.0;
    int filesRead = 0;
    for (auto _ : state)
    {
        historyTime += openHistory (f, files, filesRead);
        loopTime += loopFirstFrame (processor, image);
    }
    state.counters["vsLoopFirstFrame"] = historyTime / loopTime;
    state.counters["historyMs"] = 1000.0 * historyTime / (double) state.iterations();
    state.counters["loopFirstFrameMs"] = 1000.0 * loopTime / (double) state.iterations();
    state.counters["filesRead"] = filesRead;
}
BENCHMARK (HistoryOpenCached)->Arg (360)->Arg (1440)->Arg (2880)->Unit (benchmark::kMillisecond)->Iterations (5);

const juce::File& audioFolder()
{
    static juce::File folder;
    if (folder != juce::File())
        return folder;
    folder = quillon::test::makeScratchFolder ("history-audio");
    juce::AudioBuffer<float> audio (2, segmentFrames);
    juce::Random random (7);
    for (int c = 0; c < 2; ++c)
        for (int k = 0; k < segmentFrames; ++k)
            audio.setSample (c, k, 0.5f * std::sin (0.0131f * (float) k + (float) c) + 0.2f * (random.nextFloat() - 0.5f));
    for (int k = 0; k < 16; ++k)
        writeSegment (folder.getChildFile (nameAt (k)), &audio);
    return folder;
}

double readAll (const juce::File& folder)
{
    static std::vector<char> buffer (1 << 20);
    const auto start = Clock::now();
    juce::int64 sum = 0;
    for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, "*.wav"))
    {
        const int fd = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY);
        for (ssize_t got; (got = ::read (fd, buffer.data(), buffer.size())) > 0;)
            sum += buffer[(size_t) got - 1];
        ::close (fd);
    }
    benchmark::DoNotOptimize (sum);
    return secondsSince (start);
}

double buildAll (const juce::File& folder, double& worstMessageCall)
{
    const auto start = Clock::now();
    quillon::RecordingHistory history ([folder] { return folder; }, {});
    quillon::RecordingHistory::Watch watch (history);
    for (;;)
    {
        const auto callStart = Clock::now();
        const auto t = history.snapshot();
        queryWholeTimeline (*t);
        worstMessageCall = juce::jmax (worstMessageCall, secondsSince (callStart));
        if (segmentsIn (*t) == 16 && t->overviewProgress == 1.0f)
            return secondsSince (start);
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }
}

void HistoryBuildUncached (benchmark::State& state)
{
    const auto& folder = audioFolder();
    readAll (folder); // into the page cache
    double buildTime = 0.0, readTime = 0.0, worst = 0.0;
    for (auto _ : state)
    {
        readTime += readAll (folder);
        buildTime += buildAll (folder, worst);
    }
    state.counters["vsRead"] = buildTime / readTime;
    state.counters["buildMs"] = 1000.0 * buildTime / (double) state.iterations();
    state.counters["readMs"] = 1000.0 * readTime / (double) state.iterations();
    state.counters["messageWorstMs"] = 1000.0 * worst;
}
BENCHMARK (HistoryBuildUncached)->Unit (benchmark::kMillisecond)->Iterations (5);

constexpr juce::int64 dragFrames = (juce::int64) (600 * rate);
constexpr juce::int64 dragFirst = (juce::int64) (15 * rate);
constexpr juce::int64 recordedFrames = (juce::int64) (660 * rate);

// The one run the recorder wrote at `bits`, as the history's folder scan finds it.
const quillon::HistoryRun* recordedRun (int bits)
{
    static std::map<int, std::optional<quillon::HistoryRun>> made;
    if (auto found = made.find (bits); found != made.end())
        return found->second ? &*found->second : nullptr;
    auto& run = made[bits];
    const auto folder = quillon::test::makeScratchFolder ("history-drag-" + juce::String (bits));
    {
        quillon::DiskRecorder recorder;
        recorder.bitDepth = bits;
        recorder.keepMinutes = 60.0;
        recorder.setSampleRate (rate);
        recorder.setFolder (folder);
        if (! quillon::test::pushAndDrain (recorder, 0, recordedFrames, 4096))
            return nullptr;
    } // the last segment is finished
    std::vector<quillon::PlacedSegment> placed;
    for (const auto& listed : quillon::listSegmentFiles (folder))
        if (auto p = quillon::placeSegment (listed))
            placed.push_back (std::move (*p));
    auto runs = quillon::joinIntoRuns (std::move (placed));
    if (runs.size() == 1 && runs[0].frames == recordedFrames)
        run = std::move (runs[0]);
    return run ? &*run : nullptr;
}

// The history view's drag: the clip of the run's frames [first, first + frames), complete.
juce::File dragClip (const quillon::HistoryRun& run, juce::int64 first, juce::int64 frames, int bits)
{
    auto stampFor = [run] (juce::int64 frame) {
        return quillon::clockClipStamp ((juce::int64) std::llround (run.clockMsAt (frame)), run.sampleRate);
    };
    auto clip = quillon::ClipInProgress::start (std::make_unique<quillon::HistoryFrames> (run), { first, first + frames },
                                                false, bits, std::move (stampFor), true);
    return clip != nullptr && clip->finish() ? clip->file() : juce::File();
}

// The bytes of the run's frames [first, first + frames) read from its files and written to `to`.
// The number of bytes copied, or -1.
juce::int64 copyData (const quillon::HistoryRun& run, juce::int64 first, juce::int64 frames, const juce::File& target)
{
    static std::vector<char> buffer (1 << 20);
    const int out = ::open (target.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out < 0)
        return -1;
    juce::int64 copied = 0;
    bool ok = true;
    for (const auto& segment : run.segments)
    {
        const auto from = juce::jmax (first, segment.firstFrame);
        const auto until = juce::jmin (first + frames, segment.firstFrame + segment.frames);
        if (from >= until)
            continue;
        const int frameBytes = 2 * segment.bitsPerSample / 8;
        const int in = ::open (segment.file.getFullPathName().toRawUTF8(), O_RDONLY);
        ok = ok && in >= 0 && ::lseek (in, segment.dataOffset + (from - segment.firstFrame) * frameBytes, SEEK_SET) >= 0;
        for (auto left = (until - from) * frameBytes; ok && left > 0;)
        {
            const auto got = ::read (in, buffer.data(), (size_t) juce::jmin (left, (juce::int64) buffer.size()));
            ok = got > 0 && ::write (out, buffer.data(), (size_t) got) == got;
            left -= got;
            copied += got;
        }
        if (in >= 0)
            ::close (in);
    }
    return ::close (out) == 0 && ok ? copied : -1;
}

using quillon::bench::median;

void HistoryDragClip (benchmark::State& state)
{
    const int bits = (int) state.range (0);
    const auto* run = recordedRun (bits);
    if (run == nullptr)
    {
        state.SkipWithError ("the recorder did not write one run of 11 minutes");
        return;
    }
    const auto copyFile = quillon::clipFolder().getChildFile ("history-copy.bin");
    copyFile.getParentDirectory().createDirectory();
    // Into the page cache, and the size a complete clip has.
    const auto dataBytes = copyData (*run, dragFirst, dragFrames, copyFile);
    const auto first = dragClip (*run, dragFirst, dragFrames, bits);
    const auto clipBytes = first.getSize();
    first.deleteFile();
    copyFile.deleteFile();
    if (dataBytes != dragFrames * 2 * bits / 8 || clipBytes < dataBytes)
    {
        state.SkipWithError ("the drag or the copy did not complete");
        return;
    }

    std::vector<double> drags, copies, ratios;
    for (auto _ : state)
    {
        double d = 0.0, c = 0.0;
        for (int turn = 0; turn < 2; ++turn)
        {
            const bool dragTurn = (turn == 0) == (drags.size() % 2 == 0);
            const auto start = Clock::now();
            juce::File made;
            bool complete = false;
            if (dragTurn)
            {
                made = dragClip (*run, dragFirst, dragFrames, bits);
                d = secondsSince (start);
                complete = made.getSize() == clipBytes;
            }
            else
            {
                complete = copyData (*run, dragFirst, dragFrames, copyFile) == dataBytes;
                c = secondsSince (start);
                made = copyFile;
            }
            state.PauseTiming();
            if (! complete)
                state.SkipWithError (dragTurn ? "the drag wrote no complete clip" : "the copy failed");
            made.deleteFile();
            state.ResumeTiming();
        }
        state.SetIterationTime (d);
        drags.push_back (d);
        copies.push_back (c);
        ratios.push_back (c > 0.0 ? d / c : 0.0);
    }
    state.counters["vsCopy"] = median (ratios);
    state.counters["vsCopyMin"] = *std::min_element (ratios.begin(), ratios.end());
    state.counters["vsCopyMax"] = *std::max_element (ratios.begin(), ratios.end());
    state.counters["dragMs"] = 1000.0 * median (drags);
    state.counters["copyMs"] = 1000.0 * median (copies);
    state.counters["clipMB"] = (double) clipBytes / 1.0e6;
}
BENCHMARK (HistoryDragClip)
    ->ArgName ("bits")
    ->Arg (16)
    ->Arg (24)
    ->Arg (32)
    ->UseManualTime()
    ->Unit (benchmark::kMillisecond)
    ->Iterations (9);
} // namespace
