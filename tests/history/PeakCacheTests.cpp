// The peak cache's files: what load gives back, and what it does with files that are damaged,
// cut off, of another format or folder, or not written together.
#include "history/PeakCache.h"
#include "history/SegmentPeaks.h"
#include "support/ScratchFolders.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace quillon;

namespace
{
constexpr int framesPerFile = 100000;

// A placed stereo 24-bit file of `folder` whose peaks hold a signal of its own (`seed`).
PlacedSegment placedFile (const juce::File& folder, int k, int seed, juce::int64 frames = framesPerFile)
{
    // Only the path is set and no recording is written, so the sizes and times below are plain
    // values that have to agree with each other.
    PlacedSegment p;
    p.segment.file = folder.getChildFile ("Quillon_20261221_0700" + juce::String (k).paddedLeft ('0', 2) + ".wav");
    p.segment.frames = frames;
    p.segment.dataOffset = 44;
    p.segment.bitsPerSample = 24;
    // Six bytes a frame are two channels of three bytes, so 100000 frames after the 44-byte header
    // make 600044.
    p.segment.fileBytes = 44 + frames * 6;
    p.segment.modifiedMs = 1000 * k + seed;
    p.sampleRate = 48000.0;
    p.numChannels = 2;
    p.startMs = 1.0e12 + 30000.0 * k;
    auto peaks = std::make_shared<SegmentPeaks> (2, frames);
    std::vector<float> l (1000), r (1000);
    for (juce::int64 done = 0; done < frames; done += 1000)
    {
        for (int i = 0; i < 1000; ++i)
        {
            // The seed is raised by one so that seed 0 still gives a moving signal. The right
            // channel is the left one inverted and halved, so swapped channels would show up in
            // the comparison.
            l[(size_t) i] = 0.8f * std::sin ((float) (done + i) * 0.001f * (float) (seed + 1));
            r[(size_t) i] = -0.5f * l[(size_t) i];
        }
        const float* channels[] = { l.data(), r.data() };
        // The last piece may be short: 95679 frames end with a piece of 679, although the buffers
        // are filled to 1000.
        peaks->add (channels, (int) juce::jmin ((juce::int64) 1000, frames - done));
    }
    peaks->finish();
    p.segment.peaks = peaks;
    return p;
}

// Compares bucket by bucket from firstLevel up; passing 1 leaves out the finest level, which load
// does not fill. A failed ASSERT ends only this helper, not the test that called it.
void expectSameLevels (const SegmentPeaks& a, const SegmentPeaks& b, int firstLevel)
{
    for (int level = firstLevel; level < SegmentPeaks::numLevels; ++level)
    {
        ASSERT_EQ (a.bucketsKnown (level), b.bucketsKnown (level)) << level;
        for (int k = 0; k < a.bucketsKnown (level); ++k)
            for (int c = 0; c < 2; ++c)
            {
                ASSERT_EQ (a.minOf (level, c, k), b.minOf (level, c, k)) << level << " " << k;
                ASSERT_EQ (a.maxOf (level, c, k), b.maxOf (level, c, k)) << level << " " << k;
            }
    }
}

struct CacheFiles
{
    // Members are initialised in declaration order, so both folders must stay above the cache and
    // the files that are built from them.
    juce::File recording = quillon::test::makeScratchFolder ("cache-recording");
    juce::File folder = quillon::test::makeScratchFolder ("cache-files");
    PeakCache cache { folder, recording };
    std::vector<PlacedSegment> files { placedFile (recording, 0, 0), placedFile (recording, 1, 1),
                                       placedFile (recording, 2, 2) };

    juce::File index() const { return cache.getIndexFile(); }
    juce::File fine() const { return index().withFileExtension ("fine"); }
    // Where the first record starts: the header, padded to 8 bytes.
    size_t firstRecord() const
    {
        // Adding 7 and clearing the low three bits rounds up to a multiple of 8: a path of 30
        // bytes gives 24 + 30 = 54, so the first record starts at 56.
        return (24 + (size_t) recording.getFullPathName().getNumBytesAsUTF8() + 7) & ~(size_t) 7;
    }
    size_t recordAt (const juce::MemoryBlock& bytes, int n) const
    {
        auto at = firstRecord();
        // Each record begins with its own 32-bit length, padding included, so record n is reached
        // by stepping over the n records before it. getBitRange counts in bits, hence the factor
        // 8.
        for (int i = 0; i < n; ++i)
            at += (size_t) bytes.getBitRange (at * 8, 32);
        return at;
    }
};
} // namespace

TEST (PeakCache, GivesBackEveryFieldAndLevelAndTheLatestRecordOfEachFile)
{
    CacheFiles c;
    ASSERT_TRUE (c.cache.rewrite (c.files));
    // File 1 changed: its new record counts.
    c.files[1] = placedFile (c.recording, 1, 7, framesPerFile - 4321);
    // These three fields are left at their defaults by placedFile, so they are set here to show
    // that they survive the round trip as well.
    c.files[1].originatorReference = "ref";
    c.files[1].segment.stamped = true;
    c.files[1].timeReference = 12345;
    ASSERT_TRUE (c.cache.append ({ c.files[1] }));
    EXPECT_EQ (c.index().getSize() % 8, 0);

    const auto entries = c.cache.load();
    // Counts records, not files: three from rewrite and one appended, of which the first record of
    // file 1 is superseded.
    EXPECT_EQ (c.cache.recordsLoaded(), 4);
    ASSERT_EQ (entries.size(), 3u);
    // File 1 comes last because its surviving record is the appended one.
    const int order[] = { 0, 2, 1 }; // oldest record first
    for (size_t i = 0; i < 3; ++i)
    {
        const auto& got = entries[i].placed;
        const auto& want = c.files[(size_t) order[i]];
        EXPECT_EQ (got.segment.file, want.segment.file);
        EXPECT_EQ (got.segment.frames, want.segment.frames);
        EXPECT_EQ (got.segment.dataOffset, want.segment.dataOffset);
        EXPECT_EQ (got.segment.bitsPerSample, want.segment.bitsPerSample);
        EXPECT_EQ (got.segment.isFloat, want.segment.isFloat);
        EXPECT_EQ (got.segment.stamped, want.segment.stamped);
        EXPECT_EQ (got.segment.fileBytes, want.segment.fileBytes);
        EXPECT_EQ (got.segment.modifiedMs, want.segment.modifiedMs);
        EXPECT_EQ (got.sampleRate, want.sampleRate);
        EXPECT_EQ (got.numChannels, want.numChannels);
        EXPECT_EQ (got.startMs, want.startMs);
        EXPECT_EQ (got.originatorReference, want.originatorReference);
        EXPECT_EQ (got.timeReference, want.timeReference);
        ASSERT_TRUE (got.segment.peaks->isFinished());
        EXPECT_EQ (got.segment.peaks->bucketsKnown (0), 0); // the finest level comes with loadFine
        expectSameLevels (*got.segment.peaks, *want.segment.peaks, 1);
    }
    // The entries are const, but their peaks are shared objects that loadFine completes in place,
    // so the comparison below can now start at level 0.
    const auto fine = c.cache.loadFine (entries);
    EXPECT_EQ (fine, std::vector<bool> (3, true));
    for (size_t i = 0; i < 3; ++i)
        expectSameLevels (*entries[i].placed.segment.peaks, *c.files[(size_t) order[i]].segment.peaks, 0);
}

TEST (PeakCache, DamagedCutOffForeignOrUnpairedFilesAreRefusedOrReadAsFarAsTheyAreWhole)
{
    struct Case
    {
        const char* what;
        std::function<void (CacheFiles&)> damage;
        size_t entries; // what load gives back after it
        bool indexCut;  // load cut the index back to its last whole record
    };
    // Overwrites bytes in place and keeps the file's length, so a patch damages one field without
    // shifting what follows.
    const auto patch = [] (const juce::File& file, size_t at, std::initializer_list<juce::uint8> bytes) {
        juce::MemoryBlock data;
        file.loadFileAsData (data);
        for (auto b : bytes)
            data[at++] = (char) b;
        file.replaceWithData (data.getData(), data.getSize());
    };
    const auto fileBytes = [] (const juce::File& file) {
        juce::MemoryBlock data;
        file.loadFileAsData (data);
        return data;
    };
    // The expected results fall into three groups. A header that does not match, or a missing or
    // unpaired finest half, refuses the whole cache. A break in the chain of lengths keeps the
    // records before it and cuts the index there: with the length of record 1 damaged, record 2
    // cannot be reached either, so one entry is left. A bad value inside a record whose length is
    // intact costs only that record, and the index is not cut.
    const Case cases[] = {
        { "another version (the earlier format)", [&] (CacheFiles& c) { patch (c.index(), 4, { 2, 0, 0, 0 }); }, 0,
          false },
        { "another byte order", [&] (CacheFiles& c) { patch (c.index(), 8, { 1, 2, 3, 4 }); }, 0, false },
        { "another folder's path", [&] (CacheFiles& c) { patch (c.index(), 24, { 'x' }); }, 0, false },
        { "halves not written together",
          [&] (CacheFiles& c) {
              // The old finest half is put back beside a newer index. Both were written from the
              // same files, so equal peaks are not enough: the halves must come from the same
              // rewrite.
              const auto fine = fileBytes (c.fine());
              c.cache.rewrite (c.files);
              c.fine().replaceWithData (fine.getData(), fine.getSize());
          },
          0, false },
        { "no finest half", [&] (CacheFiles& c) { c.fine().deleteFile(); }, 0, false },
        { "not a cache at all",
          [&] (CacheFiles& c) {
              juce::MemoryBlock junk (5000);
              for (size_t i = 0; i < junk.getSize(); ++i)
                  junk[i] = (char) (i * 37 + 11);
              c.index().replaceWithData (junk.getData(), junk.getSize());
          },
          0, false },
        { "cut off inside the last record",
          [&] (CacheFiles& c) {
              juce::FileOutputStream out (c.index());
              // Opening the stream keeps the existing content, and truncate then cuts at the
              // position set here.
              out.setPosition (c.index().getSize() - 10);
              out.truncate();
          },
          2, true },
        { "cut off inside the last record's head",
          [&] (CacheFiles& c) {
              const auto at = c.recordAt (fileBytes (c.index()), 2);
              juce::FileOutputStream out (c.index());
              // The name alone starts 88 bytes into a record, so 40 bytes leave the length
              // readable but not the fields after it.
              out.setPosition ((juce::int64) at + 40);
              out.truncate();
          },
          2, true },
        { "a record's length damaged",
          [&] (CacheFiles& c) { patch (c.index(), c.recordAt (fileBytes (c.index()), 1), { 13, 0, 0, 0 }); }, 1,
          true },
        { "a name with a path in it",
          [&] (CacheFiles& c) { patch (c.index(), c.recordAt (fileBytes (c.index()), 1) + 88, { '.', '.', '/' }); },
          2, false },
        { "a peak size that does not fit the frames",
          [&] (CacheFiles& c) {
              const auto at = c.recordAt (fileBytes (c.index()), 0);
              // Read as little-endian, these bytes give 1 + 2 * 256 + 3 * 65536 = 197121 frames,
              // while the record still carries the peaks of 100000.
              patch (c.index(), at + 24, { 1, 2, 3, 0 }); // frames
          },
          2, false },
        { "a start time that is not a number",
          [&] (CacheFiles& c) {
              // The eight bytes form the little-endian double 0x7ff8000000000000, a NaN.
              patch (c.index(), c.recordAt (fileBytes (c.index()), 2) + 48, { 0, 0, 0, 0, 0, 0, 0xf8, 0x7f });
          },
          2, false },
    };
    for (const auto& test : cases)
    {
        SCOPED_TRACE (test.what);
        // Each case starts from a freshly written cache, so no damage carries over to the next.
        CacheFiles c;
        ASSERT_TRUE (c.cache.rewrite (c.files));
        const auto before = c.index().getSize();
        test.damage (c);
        const auto entries = c.cache.load();
        EXPECT_EQ (entries.size(), test.entries);
        for (const auto& e : entries)
            EXPECT_TRUE (e.placed.segment.peaks->isFinished());
        // Whatever load kept must also get its finest level. With no entries, both sides are empty
        // vectors.
        EXPECT_EQ (c.cache.loadFine (entries), std::vector<bool> (entries.size(), true));
        if (test.indexCut)
        {
            EXPECT_LT (c.index().getSize(), before);
            EXPECT_EQ (c.index().getSize() % 8, 0);
        }
        // Whatever it found, the cache takes new records and gives them back.
        ASSERT_TRUE (c.cache.append ({ placedFile (c.recording, 9, 9) }));
        // File 9 is not among the three written before, so its record replaces none and must come
        // back last, even where the load above refused everything.
        const auto again = c.cache.load();
        ASSERT_FALSE (again.empty());
        EXPECT_EQ (again.back().placed.segment.file.getFileName(), placedFile (c.recording, 9, 9).segment.file.getFileName());
    }
}
