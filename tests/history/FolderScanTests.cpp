// The recording folder as runs: placing stamped and unstamped files, joining, gaps, and what the
// scan makes of files it cannot fully read.
#include "HistoryFixture.h"
#include "history/FolderScan.h"
#include "history/WavLayout.h"

#include <gtest/gtest.h>

using namespace quillon;
using namespace quillon::test;

namespace
{
constexpr double rate = 1000.0;
constexpr int segmentFrames = 30000; // 30 s at 1 kHz

std::vector<HistoryRun> scanFolder (const juce::File& folder, int* skipped = nullptr)
{
    std::vector<PlacedSegment> placed;
    int notShown = 0;
    for (const auto& listed : listSegmentFiles (folder))
    {
        if (auto p = placeSegment (listed))
            placed.push_back (std::move (*p));
        else
            ++notShown;
    }
    if (skipped != nullptr)
        *skipped = notShown;
    return joinIntoRuns (std::move (placed));
}

void appendBytes (const juce::File& file, int count)
{
    juce::FileOutputStream out (file);
    for (int i = 0; i < count; ++i)
        out.writeByte ((char) (i * 7 + 1));
}

void setDataSize (const juce::File& file, juce::int64 dataOffset, juce::uint32 size)
{
    juce::FileOutputStream out (file);
    out.setPosition (dataOffset - 4);
    out.writeInt ((int) size);
}
} // namespace

TEST (FolderScan, UnstampedFilesJoinByTheTimeInTheirNameAndTheirLength)
{
    const auto folder = makeScratchFolder ("unstamped");
    const auto t0 = localTime (2026, 12, 21, 9, 0, 0);
    // Two files back to back (the second named a second late, as a busy disk thread may), then a
    // gap of a minute, then a short one, then one of another rate right after it.
    writeSignatureWav (folder, segmentName (t0), 0, segmentFrames, rate, 24);
    writeSignatureWav (folder, segmentName (t0 + juce::RelativeTime::seconds (31)), segmentFrames, segmentFrames, rate, 24);
    writeSignatureWav (folder, segmentName (t0 + juce::RelativeTime::seconds (120)), 0, 5000, rate, 16);
    writeSignatureWav (folder, segmentName (t0 + juce::RelativeTime::seconds (125)), 0, 4000, 2000.0, 16);

    const auto runs = scanFolder (folder);
    ASSERT_EQ (runs.size(), 3u);
    EXPECT_EQ (runs[0].segments.size(), 2u);
    EXPECT_EQ (runs[0].frames, 2 * segmentFrames);
    EXPECT_EQ (runs[0].segments[1].firstFrame, segmentFrames);
    EXPECT_EQ (runs[0].startMs, (double) t0.toMilliseconds());
    EXPECT_EQ (runs[1].startMs, (double) (t0 + juce::RelativeTime::seconds (120)).toMilliseconds());
    EXPECT_EQ (runs[1].frames, 5000);
    EXPECT_EQ (runs[2].sampleRate, 2000.0);
    for (const auto& run : runs)
        EXPECT_FALSE (run.segments.front().stamped);
}

TEST (FolderScan, StampedFilesJoinFrameExactlyPerOriginatorReferenceAcrossMidnight)
{
    const auto folder = makeScratchFolder ("stamped");
    // Two instances recording into one folder at once, one of them across midnight. Names are
    // what the recorder gives them (the second of opening), which the stamps overrule.
    const auto start = localTime (2026, 12, 20, 23, 59, 40);
    const juce::int64 startRef = (23 * 3600 + 59 * 60 + 40) * (juce::int64) rate;
    const auto day = (juce::int64) (86400 * rate);
    for (int k = 0; k < 3; ++k)
    {
        const auto ref = startRef + k * (juce::int64) segmentFrames;
        const auto when = start + juce::RelativeTime::seconds (30.0 * k);
        writeSignatureWav (folder, segmentName (when), k * segmentFrames, segmentFrames, rate, 24,
                           Stamp { "run-a", when, ref >= day ? ref - day : ref });
        writeSignatureWav (folder, segmentName (when).replace (".wav", " (2).wav"), 0, 1000 + k, rate, 24,
                           Stamp { "run-b" + juce::String (k), when, ref >= day ? ref - day : ref });
    }
    // A file of run-a whose time reference does not continue it: another run.
    writeSignatureWav (folder, "Quillon_20261221_000200.wav", 0, 100, rate, 24,
                       Stamp { "run-a", localTime (2026, 12, 21, 0, 2, 0), 120 * (juce::int64) rate + 1 });

    const auto runs = scanFolder (folder);
    std::vector<const HistoryRun*> a;
    for (const auto& run : runs)
        if (run.originatorReference == "run-a")
            a.push_back (&run);
    ASSERT_EQ (a.size(), 2u);
    EXPECT_EQ (a[0]->segments.size(), 3u);
    EXPECT_EQ (a[0]->frames, 3 * segmentFrames);
    EXPECT_EQ (a[0]->startMs, (double) start.toMilliseconds());
    EXPECT_TRUE (a[0]->segments[2].stamped);
    EXPECT_EQ (a[1]->segments.size(), 1u);
    EXPECT_EQ (runs.size(), 5u); // run-a twice, three one-file runs of the other instance
    for (size_t r = 1; r < runs.size(); ++r)
        EXPECT_LE (runs[r - 1].startMs, runs[r].startMs);
}

TEST (FolderScan, OnlyOurSegmentFilesAreShownAndBrokenOnesAsFarAsTheyAreReadable)
{
    const auto folder = makeScratchFolder ("broken");
    const auto t0 = localTime (2026, 12, 21, 10, 0, 0);
    auto at = [&] (int seconds) { return segmentName (t0 + juce::RelativeTime::seconds (seconds)); };

    // A header that still counts no frames (a recorder killed before its first update), one that
    // counts more than reached the disk (cut short), one with half a frame at its end.
    const auto stale = writeSignatureWav (folder, at (0), 0, 3000, rate, 24);
    const auto cut = writeSignatureWav (folder, at (100), 0, 3000, rate, 16);
    const auto ragged = writeSignatureWav (folder, at (200), 0, 3000, rate, 32);
    const auto staleLayout = readWavLayout (stale);
    ASSERT_TRUE (staleLayout.has_value());
    setDataSize (stale, staleLayout->dataOffset, 0);
    {
        juce::FileOutputStream out (cut);
        out.setPosition (cut.getSize() - 3);
        out.truncate();
    }
    appendBytes (ragged, 5);

    // What the scan cannot show: no RIFF, a header cut inside, a format it does not read, no
    // data chunk. And what is not ours at all.
    folder.getChildFile (at (300)).replaceWithText ("not a wave file");
    {
        juce::MemoryBlock head;
        writeSignatureWav (folder, "head.tmp", 0, 10, rate, 16).loadFileAsData (head);
        folder.getChildFile (at (400)).replaceWithData (head.getData(), 30);
    }
    {
        auto* stream = new juce::FileOutputStream (folder.getChildFile (at (500)));
        std::unique_ptr<juce::AudioFormatWriter> eightBit (juce::WavAudioFormat().createWriterFor (stream, rate, 2, 8, {}, 0));
        const auto block = signatureBlock (0, 100);
        eightBit->writeFromAudioSampleBuffer (block, 0, 100);
    }
    {
        juce::MemoryOutputStream riff;
        riff.write ("RIFF\x04\x00\x00\x00WAVE", 12);
        folder.getChildFile (at (600)).replaceWithData (riff.getData(), riff.getDataSize());
    }
    writeSignatureWav (folder, "Other_20261221_100000.wav", 0, 100, rate, 16);
    writeSignatureWav (folder, "QUILLON_20261221_100000.wav", 0, 100, rate, 16);
    folder.getChildFile ("sub").createDirectory();
    writeSignatureWav (folder.getChildFile ("sub"), at (700), 0, 100, rate, 16);
    folder.getChildFile ("head.tmp").deleteFile();
    const auto before = fingerprint (folder);

    int skipped = 0;
    const auto runs = scanFolder (folder, &skipped);
    EXPECT_EQ (skipped, 4);
    ASSERT_EQ (runs.size(), 3u);
    EXPECT_EQ (runs[0].frames, 3000);  // the frames on disk, not the header's 0
    EXPECT_EQ (runs[1].frames, 2999);  // not the 3000 the header promises
    EXPECT_EQ (runs[2].frames, 3000);  // the partial frame is no frame
    EXPECT_EQ (fingerprint (folder), before);
}

TEST (FolderScan, NamesGiveTheirLocalTimeOrNothing)
{
    const auto t = (double) localTime (2026, 12, 15, 6, 49, 0).toMilliseconds();
    struct Case
    {
        const char* name;
        std::optional<double> time;
    };
    const Case cases[] = {
        { "Quillon_20261215_064900.wav", t },
        { "Quillon_20261215_064900 (2).wav", t },
        { "Quillon_20261215_064900(12).wav", t },
        { "Quillon_old.wav", std::nullopt },
        { "Quillon_20261315_064900.wav", std::nullopt },
        { "Quillon_20261215_064900x.wav", std::nullopt },
    };
    for (const auto& c : cases)
        EXPECT_EQ (timeInSegmentName (c.name), c.time) << c.name;
}
