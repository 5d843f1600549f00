// The stamp every segment file carries: read back by the framework's reader and by a parser of
// our own, and consecutive files of one run joining frame-exactly in time.
#include "RecorderTestSupport.h"
#include "support/ScopedEnvironment.h"
#include "support/StampReading.h"

#include <memory>
#include <thread>

using namespace quillon;
using namespace quillon::test;

namespace
{
constexpr double rate = 8000.0; // 240000 frames a segment: several segments cost little

// One segment file with the stamp it carries and its length as the framework's reader sees it.
struct Stamped
{
    juce::File file;
    quillon::SegmentStamp stamp;
    juce::int64 frames = 0;
};

// Keeps the order of segmentFiles. A file without a stamp, or one the framework's reader rejects,
// is left out, so callers must check the number of entries before indexing.
std::vector<Stamped> stampedSegments (const juce::File& folder)
{
    std::vector<Stamped> result;
    for (const auto& file : segmentFiles (folder))
    {
        const auto stamp = readStampBothWays (file);
        const auto view = readWithJuce (file);
        EXPECT_TRUE (stamp.has_value()) << file.getFileName() << " carries no stamp";
        if (stamp && view)
            result.push_back ({ file, *stamp, view->frames });
    }
    return result;
}

// The moment of a segment's first frame, worked out from the time reference and the stated time
// together. When they disagree the test is marked failed and 0 is returned, since a gtest ASSERT
// cannot be used in a function that returns a value.
juce::int64 msOf (const quillon::SegmentStamp& stamp, double sampleRate)
{
    const auto precise = quillon::preciseFirstFrame (stamp, sampleRate);
    EXPECT_TRUE (precise.has_value()) << "the time reference disagrees with the stated time";
    return precise ? precise->toMilliseconds() : 0;
}
} // namespace

TEST (SegmentStamps, ARunOfSegmentsJoinsFrameExactlyAndReadsBackAlike)
{
    const auto folder = makeScratchFolder ("stamped-run");
    const auto before = juce::Time::currentTimeMillis();
    // 240000 frames a segment and 600000 in all, which gives files of 240000, 240000 and 120000
    // frames.
    const juce::int64 segment = (juce::int64) (rate * DiskRecorder::segmentSeconds), total = 2 * segment + segment / 2;
    {
        // The recorder is destroyed before the files are read: a drained queue alone does not mean
        // the last segment has been closed.
        DiskRecorder recorder;
        recorder.bitDepth = 16;
        recorder.setSampleRate (rate);
        recorder.setFolder (folder);
        ASSERT_TRUE (pushAndDrain (recorder, 0, total, 4099));
    }
    const auto after = juce::Time::currentTimeMillis();

    const auto files = stampedSegments (folder);
    ASSERT_EQ (files.size(), 3u);
    // The audio reads as before, by both readers, behind the stamp.
    for (size_t i = 0; i < files.size(); ++i)
        expectSegment (files[i].file, rate, 16, i < 2 ? segment : segment / 2, (juce::int64) i * segment);

    // The run began with the first push; each file begins where the one before ended, in frames
    // and on the clock.
    const auto start = msOf (files[0].stamp, rate);
    EXPECT_GE (start, before - 1000);
    EXPECT_LE (start, after);
    // Only a run's first segment has its reference taken from the clock. The later ones add up
    // frames, so rounding to milliseconds cannot build up from file to file.
    EXPECT_EQ (files[0].stamp.timeReference, quillon::framesSinceLocalMidnight (juce::Time (start), rate));
    for (size_t i = 1; i < files.size(); ++i)
    {
        EXPECT_EQ (files[i].stamp.runId, files[0].stamp.runId);
        EXPECT_EQ (files[i].stamp.timeReference, files[i - 1].stamp.timeReference + files[i - 1].frames);
        // Segments start 30000 ms apart; the one millisecond of tolerance covers moments cut to
        // whole milliseconds.
        EXPECT_NEAR ((double) (msOf (files[i].stamp, rate) - start), (double) i * 30000.0, 1.0);
    }
    EXPECT_EQ (files[0].stamp.runId.length(), 32);
    EXPECT_TRUE (files[0].stamp.runId.containsOnly ("0123456789abcdef"));
}

namespace
{
// Something that happens between two pushes, and whether the audio after it must belong to a new
// run. `between` gets the recorder, the folder in use and a second, still empty one.
struct Break
{
    const char* name;
    bool newRun;
    std::function<void (DiskRecorder&, const juce::File& folder, const juce::File& other)> between;
};

// Found by gtest through the type's namespace, so failures show the name and not the bytes of the
// struct.
void PrintTo (const Break& b, std::ostream* os) { *os << b.name; }

class RunBreaks : public ::testing::TestWithParam<Break>
{
};
} // namespace

// Each cause must close the first file at 3000 frames and put the next 2000 in a second one. What
// varies is the stamp: a continued run keeps its id and counts on, a new run gets another id and a
// reference taken afresh from the clock.
TEST_P (RunBreaks, StartANewRunOrContinueIt)
{
    const auto& cause = GetParam();
    const auto folder = makeScratchFolder ("runs");
    const auto other = makeScratchFolder ("runs-other");
    {
        DiskRecorder recorder;
        recorder.bitDepth = 24;
        recorder.setSampleRate (rate);
        recorder.setFolder (folder);
        ASSERT_TRUE (pushAndDrain (recorder, 0, 3000));
        cause.between (recorder, folder, other);
        ASSERT_TRUE (pushAndDrain (recorder, 3000, 2000));
    }

    // Files from `other` are appended last, so the second entry is the later file even when the
    // cause changed the folder. For the other causes `other` adds nothing.
    auto files = stampedSegments (folder);
    for (auto& f : stampedSegments (other))
        files.push_back (f);
    ASSERT_EQ (files.size(), 2u);
    const auto& [first, second] = std::pair (files[0], files[1]);
    EXPECT_EQ (first.frames, 3000);
    if (cause.newRun)
    {
        EXPECT_NE (second.stamp.runId, first.stamp.runId);
        // The rate is read from the file because one cause doubles it: the second file's reference
        // then counts frames at 16000 Hz, and using 8000 would give a wrong moment.
        const std::unique_ptr<juce::AudioFormatReader> reader (
            juce::WavAudioFormat().createReaderFor (second.file.createInputStream().release(), true));
        ASSERT_NE (reader, nullptr);
        const auto secondRate = reader->sampleRate;
        const auto start = msOf (second.stamp, secondRate);
        EXPECT_EQ (second.stamp.timeReference, quillon::framesSinceLocalMidnight (juce::Time (start), secondRate));
    }
    else
    {
        EXPECT_EQ (second.stamp.runId, first.stamp.runId);
        EXPECT_EQ (second.stamp.timeReference, first.stamp.timeReference + first.frames);
    }
}

// The names become part of the test names, where gtest accepts only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P (
    Causes, RunBreaks,
    ::testing::Values (
        Break { "SameFolderAgain", false, [] (DiskRecorder& r, const juce::File& f, const juce::File&) { r.setFolder (f); } },
        Break { "AnotherFolder", true, [] (DiskRecorder& r, const juce::File&, const juce::File& o) { r.setFolder (o); } },
        Break { "AnotherRate", true, [] (DiskRecorder& r, const juce::File&, const juce::File&) { r.setSampleRate (2 * rate); } },
        Break { "ADroppedRun", true,
                [] (DiskRecorder& r, const juce::File&, const juce::File&) {
                    // The queue takes at most queueCapacity - 1 frames, so this block is dropped
                    // even when the queue is empty. Frames are then missing between the two
                    // pushes, and counting on would put the second file too early.
                    const std::vector<float> tooLong ((size_t) DiskRecorder::queueCapacity);
                    r.push (tooLong.data(), tooLong.data(), (int) tooLong.size()); // never fits
                } },
        Break { "AStall", true,
                [] (DiskRecorder& r, const juce::File&, const juce::File&) {
                    // No push arrives for longer than stallMs; the extra 200 ms keeps the pause
                    // clearly past the limit.
                    std::this_thread::sleep_for (std::chrono::milliseconds (DiskRecorder::stallMs + 200));
                } }),
    [] (const auto& info) { return std::string (info.param.name); });

// A stamp must survive the trip through metadata unchanged, and one bad entry must be enough to
// reject it. Months count from 0 in juce::Time, so 11 is December.
TEST (SegmentStamps, ReadBackOnlyWhenTheyAreOursAndWhole)
{
    const quillon::SegmentStamp stamp { quillon::newRunId(), juce::Time (2026, 11, 21, 13, 5, 9, 0, true), 123456789 };
    const auto back = quillon::readStamp (quillon::stampMetadata (stamp));
    ASSERT_TRUE (back.has_value());
    EXPECT_EQ (back->runId, stamp.runId);
    EXPECT_EQ (back->firstFrame, stamp.firstFrame);
    EXPECT_EQ (back->timeReference, stamp.timeReference);

    // The dates and times fail in two ways: a value out of range (month 13, hour 24) or a wrong
    // form (a one-digit month, no seconds).
    const std::pair<const char*, const char*> spoiled[] = {
        { juce::WavAudioFormat::bwavOriginator, "Another Recorder" },
        { juce::WavAudioFormat::bwavOriginatorRef, "" },
        { juce::WavAudioFormat::bwavOriginationDate, "2026-13-01" },
        { juce::WavAudioFormat::bwavOriginationDate, "2026-1-01" },
        { juce::WavAudioFormat::bwavOriginationTime, "24:00:00" },
        { juce::WavAudioFormat::bwavOriginationTime, "13:05" },
        { juce::WavAudioFormat::bwavTimeReference, "-1" },
        { juce::WavAudioFormat::bwavTimeReference, "" },
    };
    for (const auto& [key, value] : spoiled)
    {
        // Built anew on each pass, so exactly one entry is spoiled at a time.
        auto metadata = quillon::stampMetadata (stamp);
        metadata.set (key, value);
        EXPECT_FALSE (quillon::readStamp (metadata).has_value()) << key << " = \"" << value << "\"";
    }
    EXPECT_FALSE (quillon::readStamp ({}).has_value());
}

namespace
{
// The stamp of a run's segment that starts `offsetFrames` after the run's first frame, as the
// recorder makes it.
quillon::SegmentStamp segmentOfRun (juce::Time runStart, double sampleRate, juce::int64 offsetFrames)
{
    // The reference counts from the midnight before the run's start, not the segment's, so it runs
    // on past a whole day. For a run from 23:59:50.250 at 48000 Hz, the segment 30 seconds in has
    // 4146732000 + 1440000 = 4148172000, which is 20.25 seconds more than a day's 4147200000
    // frames.
    const auto first = runStart + juce::RelativeTime::milliseconds ((juce::int64) ((double) offsetFrames * 1000.0 / sampleRate));
    return { "run", first, quillon::framesSinceLocalMidnight (runStart, sampleRate) + offsetFrames };
}

void expectPreciseAcrossTheRun (juce::Time runStart, double sampleRate)
{
    // Up to a day and a half into the run, past one or two midnights.
    for (const juce::int64 offset : { (juce::int64) 0, (juce::int64) (30 * sampleRate), (juce::int64) (3600 * sampleRate),
                                      (juce::int64) (86400 * sampleRate), (juce::int64) (129600 * sampleRate) })
    {
        // Goes through the metadata because its time text holds whole seconds only: the
        // milliseconds have to come back from the time reference.
        const auto stamp = quillon::readStamp (quillon::stampMetadata (segmentOfRun (runStart, sampleRate, offset)));
        ASSERT_TRUE (stamp.has_value());
        const auto precise = quillon::preciseFirstFrame (*stamp, sampleRate);
        ASSERT_TRUE (precise.has_value()) << runStart.toString (true, true) << " + " << offset << " frames";
        EXPECT_EQ (precise->toMilliseconds(), runStart.toMilliseconds() + (juce::int64) ((double) offset * 1000.0 / sampleRate))
            << runStart.toString (true, true) << " + " << offset << " frames";
    }
}
} // namespace

TEST (SegmentStamps, GiveEachSegmentsMomentToTheMillisecondAcrossMidnight)
{
    // This run starts 9.75 seconds before midnight, so its second segment already lies on the next
    // day. The one below starts exactly at midnight, where the reference is 0 and the 24-hour
    // offset lands on the next midnight.
    expectPreciseAcrossTheRun (juce::Time (2026, 11, 21, 23, 59, 50, 250, true), 48000.0);
    expectPreciseAcrossTheRun (juce::Time (2026, 11, 21, 0, 0, 0, 0, true), 44100.0);

    // A clip stamped with a host's timeline position says nothing about the clock.
    const quillon::SegmentStamp clip { "clip", juce::Time (2026, 11, 21, 12, 0, 0, 0, true), 48000 * 5 };
    // The reference says 5 seconds while the stated time is noon, 43200 seconds into the day, so
    // no moment is given.
    EXPECT_FALSE (quillon::preciseFirstFrame (clip, 48000.0).has_value());
}

#if ! JUCE_WINDOWS
TEST (SegmentStamps, CountFromTheLocalMidnightOnDaysOfTwentyThreeAndTwentyFiveHours)
{
    // Without the zone's data the clock changes would not take place, and the expected values
    // below would not hold.
    if (! juce::File ("/usr/share/zoneinfo/Europe/Berlin").existsAsFile())
        GTEST_SKIP() << "no time zone data";
    {
        // The C library takes in a changed TZ at tzset, hence the call after setting it and
        // another once `zone` has gone out of scope.
        ScopedEnvironment zone ("TZ", "Europe/Berlin");
        tzset();
        // Runs that begin the evening before the clocks go forward, and back.
        expectPreciseAcrossTheRun (juce::Time (2026, 2, 28, 22, 30, 0, 0, true), 48000.0);
        // Months 2 and 9 are March and October. Twenty-four hours after 22:30 the local clock
        // reads 23:30 in the first run and 21:30 in this one, so a fixed 24-hour day would be an
        // hour off.
        expectPreciseAcrossTheRun (juce::Time (2026, 9, 24, 22, 30, 0, 0, true), 48000.0);
        // Three in the morning of the short day is two hours after its midnight.
        EXPECT_EQ (quillon::framesSinceLocalMidnight (juce::Time (2026, 2, 29, 3, 0, 0, 0, true), 1000.0), 7200 * 1000);
    }
    tzset();
}
#endif
