// Reading a run's frames across its segment files, and what a vanished or cut file does to it.
#include "HistoryFixture.h"
#include "history/FolderScan.h"
#include "history/RunReader.h"
#include "history/SampleDecoding.h"
#include "support/WavReading.h"
#include "wav/WavPacking.h"

#include <gtest/gtest.h>

using namespace quillon;
using namespace quillon::test;

namespace
{
// One stamped run of three files of different lengths, signature frames 0.. across them.
HistoryRun threeFileRun (const juce::File& folder, int bits)
{
    const int lengths[] = { 7000, 30000, 2500 };
    const auto t0 = localTime (2026, 12, 21, 8, 0, 0);
    juce::int64 first = 0;
    for (int k = 0; k < 3; ++k)
    {
        const auto when = t0 + juce::RelativeTime::seconds ((double) first / rate);
        writeSignatureWav (folder, segmentName (when), first, lengths[k], rate, bits,
                           Stamp { "r", when, 8 * 3600 * (juce::int64) rate + first });
        first += lengths[k];
    }
    std::vector<PlacedSegment> placed;
    for (const auto& listed : listSegmentFiles (folder))
        placed.push_back (*placeSegment (listed));
    auto runs = joinIntoRuns (std::move (placed));
    return runs.size() == 1 ? runs[0] : HistoryRun();
}

// Frames [first, first + n) read back equal the signature (to the bit depth's step).
::testing::AssertionResult readsSignature (RunReader& reader, juce::int64 first, int n, float tolerance)
{
    juce::AudioBuffer<float> out (2, n);
    if (! reader.read (first, n, out))
        return ::testing::AssertionFailure() << "read failed at " << first;
    return framesMatch (out, n, [first] (int k, int c) { return signature (first + k, c); }, tolerance);
}
} // namespace

TEST (RunReader, ReadsFramesAcrossSegmentBoundariesExactly)
{
    for (const int bits : { 16, 24, 32 })
    {
        SCOPED_TRACE (bits);
        const auto run = threeFileRun (makeScratchFolder ("reader"), bits);
        ASSERT_EQ (run.frames, 39500);
        RunReader reader (run);
        const float step = bits == 16 ? 1.0f / 32768.0f : 0.0f;
        EXPECT_TRUE (readsSignature (reader, 0, 39500, step));        // all of it in one call
        EXPECT_TRUE (readsSignature (reader, 6999, 2, step));         // one frame either side
        EXPECT_TRUE (readsSignature (reader, 36999, 501, step));     // into the last file
        EXPECT_TRUE (readsSignature (reader, 100, 1, step));          // back to the first
    }
}

TEST (RunReader, FailsCleanlyWhenTheRangeLeavesTheRunOrAFileVanishesOrShrinks)
{
    const auto folder = makeScratchFolder ("vanish");
    const auto run = threeFileRun (folder, 24);
    juce::AudioBuffer<float> out (2, 4000);

    RunReader reader (run);
    out.applyGain (0.0f);
    EXPECT_FALSE (reader.read (39000, 1000, out)); // past the end: what exists is read, the rest cleared
    EXPECT_EQ (out.getSample (0, 499), signature (39499, 0));
    EXPECT_EQ (out.getSample (0, 500), 0.0f);
    EXPECT_FALSE (reader.read (-1, 10, out));

    EXPECT_TRUE (reader.read (5000, 4000, out)); // leaves the second file open
    ASSERT_TRUE (run.segments[1].file.deleteFile());
    out.clear();
    out.setSample (0, 0, 1.0f);
    EXPECT_FALSE (reader.read (5000, 4000, out));
    EXPECT_EQ (out.getSample (0, 0), signature (5000, 0)); // the first file's part is still read
    EXPECT_EQ (out.getSample (0, 2500), 0.0f);

    {
        juce::FileOutputStream shorten (run.segments[2].file);
        shorten.setPosition (run.segments[2].file.getSize() - 600);
        shorten.truncate();
    }
    RunReader fresh (run);
    EXPECT_FALSE (fresh.read (37000, 10, out)); // the start of the cut file is still there, but it changed
    EXPECT_TRUE (fresh.read (0, 10, out));
}

TEST (SampleDecoding, IntegersComeBackFromTheWritersRoundingUnchanged)
{
    // Every 16-bit value and the 24-bit values around each power of two and full scale, decoded
    // and packed again by the rule the recorder and the clip writer use; the right channel holds
    // them in reverse, so channels mixed up in decoding show.
    for (const int bits : { 16, 24 })
    {
        std::vector<juce::int32> values;
        if (bits == 16)
            for (int v = -32768; v < 32768; ++v)
                values.push_back (v);
        else
            for (int p = 0; p < 23; ++p)
                for (const int v : { 1 << p, (1 << p) + 1, (1 << p) - 1 })
                    for (const int sign : { 1, -1 })
                        values.push_back (juce::jlimit (-(1 << 23), (1 << 23) - 1, sign * v));
        const int bytes = bits / 8;
        std::vector<char> packed (values.size() * (size_t) bytes * 2);
        for (size_t i = 0; i < values.size(); ++i)
            for (int c = 0; c < 2; ++c)
                for (int b = 0; b < bytes; ++b)
                    packed[(i * 2 + (size_t) c) * (size_t) bytes + (size_t) b] =
                        (char) (values[c == 0 ? i : values.size() - 1 - i] >> (8 * b));

        const int n = (int) values.size();
        std::vector<float> left ((size_t) n), right ((size_t) n);
        float* channels[] = { left.data(), right.data() };
        decodeFrames (packed.data(), n, 2, bits, false, channels, 2);
        std::vector<char> again (packed.size());
        packStereo (left.data(), right.data(), n, bits, again.data());
        EXPECT_EQ (again, packed) << bits << "-bit";
    }
}
