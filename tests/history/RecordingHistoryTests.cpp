// The history as the processor owns it: fed by the real recorder, scanning in the background, the
// peak cache in its own folder, files leaving the timeline.
#include "HistoryFixture.h"
#include "history/OverviewQuery.h"
#include "history/PeakBuilder.h"
#include "history/RecordingHistory.h"
#include "history/SegmentPeaks.h"
#include "support/SegmentReading.h"

#include <gtest/gtest.h>

using namespace quillon;
using namespace quillon::test;

namespace
{
// The first snapshot (after `after`) that satisfies the predicate, or null after a few seconds.
std::shared_ptr<const HistoryTimeline> waitForSnapshot (RecordingHistory& history,
                                                        const std::function<bool (const HistoryTimeline&)>& ok,
                                                        juce::uint64 after = 0)
{
    std::shared_ptr<const HistoryTimeline> found;
    waitFor ([&] {
        auto s = history.snapshot();
        if (s->generation > after && ok (*s))
            found = s;
        return found != nullptr;
    });
    return found;
}

// The first snapshot that shows any file: what a view opening the history draws first.
std::shared_ptr<const HistoryTimeline> firstWithFiles (RecordingHistory& history, juce::uint64 after = 0)
{
    return waitForSnapshot (history, [] (const HistoryTimeline& t) { return ! t.runs.empty(); }, after);
}

int segmentCount (const HistoryTimeline& t)
{
    int n = 0;
    for (const auto& run : t.runs)
        n += (int) run.segments.size();
    return n;
}

// Every bucket of two peak sets within `tolerance` of each other.
void expectSamePeaks (const SegmentPeaks& a, const SegmentPeaks& b, float tolerance)
{
    for (int level = 0; level < SegmentPeaks::numLevels; ++level)
    {
        ASSERT_EQ (a.bucketsKnown (level), b.bucketsKnown (level)) << level;
        for (int k = 0; k < a.bucketsKnown (level); ++k)
            for (int c = 0; c < 2; ++c)
            {
                ASSERT_NEAR (a.minOf (level, c, k), b.minOf (level, c, k), tolerance) << level << " " << k;
                ASSERT_NEAR (a.maxOf (level, c, k), b.maxOf (level, c, k), tolerance) << level << " " << k;
            }
    }
}

std::shared_ptr<SegmentPeaks> readBack (const HistorySegment& segment)
{
    auto peaks = std::make_shared<SegmentPeaks> (2, segment.frames);
    buildPeaksFromFile (segment, 2, *peaks, [] { return false; });
    return peaks;
}

// Hand-made folder: ten back-to-back unstamped files, one more after a gap, one broken.
juce::File tenFileFolder()
{
    const auto folder = makeScratchFolder ("ten");
    const auto t0 = localTime (2026, 12, 21, 7, 0, 0);
    for (int k = 0; k < 10; ++k)
        writeSignatureWav (folder, segmentName (t0 + juce::RelativeTime::seconds (30.0 * k)), 30000 * k, 30000, rate, 24);
    writeSignatureWav (folder, segmentName (t0 + juce::RelativeTime::seconds (600)), 0, 12345, rate, 16);
    folder.getChildFile (segmentName (t0 + juce::RelativeTime::seconds (700))).replaceWithText ("RIFF....WAVEjunk");
    return folder;
}
} // namespace

TEST (RecordingHistory, TheRecordersSegmentsGetTheirPeaksAsTheyAreWritten)
{
    const auto folder = makeScratchFolder ("live");
    const auto cache = makeScratchFolder ("live-cache");
    // Declared first, so the recorder, which tells it of its last file when it goes, goes first.
    RecordingHistory history ([folder] { return folder; }, cache);
    auto recorder = std::make_unique<DiskRecorder>();
    recorder->setObserver (&history.observer());
    recorder->bitDepth = 24;
    recorder->setSampleRate (rate);
    recorder->setFolder (folder);
    ASSERT_TRUE (pushAndDrain (*recorder, 0, 45000)); // one whole segment and half of the next

    RecordingHistory::Watch watch (history);
    // Both files' overview is known without reading either: it was fed while they were written.
    const auto first = waitForSnapshot (history, [] (const HistoryTimeline& t) { return segmentCount (t) == 2; });
    ASSERT_NE (first, nullptr);
    EXPECT_EQ (first->overviewProgress, 1.0f);
    EXPECT_EQ (first->filesRead, 0);
    const auto& newest = first->runs.back();
    EXPECT_TRUE (newest.live);
    // Its end: the whole 1024-frame buckets fed so far, or what is on disk when that is more.
    const auto openFrames = newest.framesNow() - newest.segments.back().firstFrame;
    EXPECT_EQ (openFrames, juce::jmax ((juce::int64) 14336, newest.segments.back().frames));
    const auto& closed = first->runs.front().segments.front();
    ASSERT_EQ (closed.frames, 30000);
    expectSamePeaks (*closed.peaks, *readBack (closed), 2.0f / 32767.0f);

    // Closing the open file (the recorder going away) finishes its peaks: the next scan shows
    // it whole, still without reading it.
    const auto before = history.snapshot()->generation;
    recorder.reset();
    history.rescan();
    const auto after = waitForSnapshot (
        history, [] (const HistoryTimeline& t) { return segmentCount (t) == 2 && ! t.runs.back().live; }, before);
    ASSERT_NE (after, nullptr);
    EXPECT_EQ (after->overviewProgress, 1.0f);
    EXPECT_EQ (after->filesRead, 0);
    const auto& last = after->runs.back().segments.back();
    EXPECT_EQ (last.frames, 15000);
    ASSERT_TRUE (last.peaks->isFinished());
    expectSamePeaks (*last.peaks, *readBack (last), 2.0f / 32767.0f);
}

TEST (RecordingHistory, TheCacheMeansOpeningAgainReadsNothingNew)
{
    const auto folder = tenFileFolder();
    const auto cache = makeScratchFolder ("cache");
    const auto untouched = fingerprint (folder);
    std::vector<float> firstMins (16), firstMaxs (16); // columns the coarse levels answer
    {
        RecordingHistory history ([folder] { return folder; }, cache);
        RecordingHistory::Watch watch (history);
        const auto built = waitForSnapshot (history, [] (const HistoryTimeline& t) {
            return segmentCount (t) == 11 && t.overviewProgress == 1.0f;
        });
        ASSERT_NE (built, nullptr);
        EXPECT_EQ (built->filesRead, 11);
        EXPECT_EQ (built->skippedFiles, 1);
        ASSERT_EQ (built->runs.size(), 2u);
        overviewColumns (built->runs[0], 0, 0, built->runs[0].frames, 16, firstMins.data(), firstMaxs.data());
    }
    EXPECT_EQ (cache.getNumberOfChildFiles (juce::File::findFiles), 2); // the index and the finest level
    EXPECT_EQ (fingerprint (folder), untouched); // the cache is not in the recording folder

    {
        RecordingHistory again ([folder] { return folder; }, cache);
        RecordingHistory::Watch watch (again);
        const auto first = firstWithFiles (again);
        ASSERT_NE (first, nullptr);
        EXPECT_EQ (first->overviewProgress, 1.0f);
        EXPECT_EQ (first->filesRead, 0);
        EXPECT_EQ (segmentCount (*first), 11);
        std::vector<float> mins (16), maxs (16);
        overviewColumns (first->runs[0], 0, 0, first->runs[0].frames, 16, mins.data(), maxs.data());
        EXPECT_EQ (mins, firstMins);
        EXPECT_EQ (maxs, firstMaxs);

        // A file changed meanwhile is read again; one removed leaves the timeline. The history
        // rescans on its own as well, so the change lands whole (written aside, then renamed over
        // the old file) after the removal: no scan sees the folder half changed.
        const auto changed = first->runs[1].segments[0].file;
        ASSERT_TRUE (first->runs[0].segments[3].file.deleteFile());
        const auto aside = writeSignatureWav (folder, "incoming.part", 0, 2000, rate, 16);
        ASSERT_TRUE (aside.moveFileTo (changed));
        again.rescan();
        const auto next = waitForSnapshot (
            again,
            [] (const HistoryTimeline& t) {
                return segmentCount (t) == 10 && t.overviewProgress == 1.0f && t.runs.back().frames == 2000;
            },
            first->generation);
        ASSERT_NE (next, nullptr);
        EXPECT_EQ (next->filesRead, 1);
        EXPECT_EQ (next->runs.size(), 3u); // the gap the removed file left splits its run
        EXPECT_EQ (next->runs.back().frames, 2000);
    }

    // An index cut off inside a record (a crash while it was written) loses that record only.
    const auto cacheFile = cache.findChildFiles (juce::File::findFiles, false, "*.index")[0];
    {
        juce::FileOutputStream out (cacheFile);
        out.setPosition (cacheFile.getSize() - 10);
        out.truncate();
    }
    RecordingHistory third ([folder] { return folder; }, cache);
    RecordingHistory::Watch watch (third);
    const auto done = waitForSnapshot (third, [] (const HistoryTimeline& t) { return t.overviewProgress == 1.0f; });
    ASSERT_NE (done, nullptr);
    EXPECT_EQ (done->filesRead, 1);
}

TEST (RecordingHistory, NothingIsScannedWithoutAWatcherAndNoFolderIsAnEmptyTimeline)
{
    const auto folder = tenFileFolder();
    juce::File current = folder;
    RecordingHistory history ([&current] { return current; }, {});
    juce::Thread::sleep (50);
    EXPECT_EQ (history.snapshot()->generation, 0u);
    current = juce::File();
    {
        RecordingHistory::Watch watch (history);
        const auto empty = waitForSnapshot (history, [] (const HistoryTimeline&) { return true; });
        ASSERT_NE (empty, nullptr);
        EXPECT_TRUE (empty->runs.empty());
        EXPECT_EQ (empty->overviewProgress, 1.0f);
    }
}
