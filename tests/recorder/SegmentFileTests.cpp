// Segment files as they land on disk: read back with the framework's reader and with sox.
#include "RecorderTestSupport.h"
#include "support/StampReading.h"
#include "support/TestSignals.h"
#include "support/WavReference.h"
#include "wav/WavNaming.h"

#include <atomic>
#include <cmath>
#include <latch>
#include <regex>
#include <thread>
#include <vector>

using namespace quillon;
using namespace quillon::test;

namespace
{
struct Format
{
    double rate;
    int bits;
};

void PrintTo (const Format& f, std::ostream* os)
{
    *os << f.rate << " Hz, " << f.bits << " bit";
}

class FullSegments : public ::testing::TestWithParam<Format>
{
};

// The folder holds one segment, byte for byte what the framework's writer makes of `audio` with
// the segment's own stamp.
void expectTheFrameworksFile (const juce::File& folder, const juce::AudioBuffer<float>& audio, double rate, int bits)
{
    const auto files = segmentFiles (folder);
    ASSERT_EQ (files.size(), 1) << bits;
    juce::MemoryBlock written;
    ASSERT_TRUE (files[0].loadFileAsData (written));
    const auto stamp = readStampBothWays (files[0]);
    ASSERT_TRUE (stamp.has_value());
    const auto expected = frameworkFile (audio, rate, bits, quillon::stampMetadata (*stamp));
    EXPECT_EQ (firstDifference (written, expected), -1)
        << bits << " bits: " << written.getSize() << " bytes against " << expected.getSize();
}
} // namespace

TEST_P (FullSegments, HoldExactlyThirtySecondsAndCarryPushesAcrossTheCut)
{
    const auto [rate, bits] = GetParam();
    const auto folder = makeScratchFolder ("segments");
    const auto length = (juce::int64) (rate * 30.0);
    const juce::int64 total = length + length / 3;
    {
        DiskRecorder recorder;
        recorder.bitDepth = bits;
        recorder.setSampleRate (rate);
        recorder.setFolder (folder);
        // 4099 divides neither segment length, so one push is split over the two files.
        ASSERT_TRUE (pushAndDrain (recorder, 0, total, 4099));
    }

    const auto files = segmentFiles (folder);
    ASSERT_EQ (files.size(), 2);
    expectSegment (files[0], rate, bits, length, 0);
    expectSegment (files[1], rate, bits, total - length, length);
}

INSTANTIATE_TEST_SUITE_P (RatesAndDepths, FullSegments,
                          ::testing::Values (Format { 44100.0, 16 }, Format { 48000.0, 24 }, Format { 48000.0, 32 },
                                             Format { 44100.0, 32 }),
                          [] (const auto& info) { return std::to_string ((int) info.param.rate) + "Hz" + std::to_string (info.param.bits) + "bit"; });

TEST (SegmentNames, AreTheLocalTimeStampWithABracketedNumberOnAClash)
{
    EXPECT_EQ (quillon::timeStampedWavName (juce::Time (2026, 11, 15, 6, 49, 0, 0, true)), "Quillon_20261215_064900.wav");

    // Names for every second around now are taken, so the recorder's file must clash.
    const auto plainTaken = makeScratchFolder ("plain-taken");
    const auto twoTaken = makeScratchFolder ("two-taken");
    const auto now = juce::Time::getCurrentTime();
    for (int s = -2; s <= 20; ++s)
    {
        const auto name = quillon::timeStampedWavName (now + juce::RelativeTime::seconds (s));
        plainTaken.getChildFile (name).create();
        twoTaken.getChildFile (name).create();
        twoTaken.getChildFile (name.replace (".wav", "(2).wav")).create();
    }
    const auto takenInPlain = plainTaken.findChildFiles (juce::File::findFiles, false);
    const auto takenInTwo = twoTaken.findChildFiles (juce::File::findFiles, false);

    {
        DiskRecorder recorder;
        recorder.setFolder (plainTaken);
        ASSERT_TRUE (pushAndDrain (recorder, 0, 1000));
        recorder.setFolder (twoTaken);
        ASSERT_TRUE (pushAndDrain (recorder, 1000, 1000));
    }

    const auto addedFiles = [] (const juce::File& folder, const juce::Array<juce::File>& taken) {
        juce::Array<juce::File> added;
        for (const auto& f : folder.findChildFiles (juce::File::findFiles, false))
            if (! taken.contains (f))
                added.add (f);
        return added;
    };
    const auto inPlain = addedFiles (plainTaken, takenInPlain);
    const auto inTwo = addedFiles (twoTaken, takenInTwo);
    ASSERT_EQ (inPlain.size(), 1);
    ASSERT_EQ (inTwo.size(), 1);

    const juce::String stamp ("Quillon_[0-9]{8}_[0-9]{6}");
    EXPECT_TRUE (std::regex_match (inPlain[0].getFileName().toStdString(), std::regex ((stamp + "\\(2\\)\\.wav").toStdString())))
        << inPlain[0].getFileName();
    EXPECT_TRUE (std::regex_match (inTwo[0].getFileName().toStdString(), std::regex ((stamp + "\\(3\\)\\.wav").toStdString())))
        << inTwo[0].getFileName();
    expectSegment (inPlain[0], 44100.0, 24, 1000, 0);
    expectSegment (inTwo[0], 44100.0, 24, 1000, 1000);
}

TEST (SegmentFolders, AreMadeWhileOtherThreadsMakeTheirSiblingsUnderTheSameNewParent)
{
    // Recorders of several instances opening their first files at once, in folders under parents
    // that do not exist yet: each one's mkdir of a parent can find it just made by another.
    constexpr int threads = 16;
    for (int round = 0; round < 40; ++round)
    {
        const auto parent = makeScratchFolder ("folder-race").getChildFile ("Session").getChildFile ("Takes");
        // All start together; they wait asleep, so the last one started gets a core to arrive.
        std::latch start (threads);
        std::atomic<int> made { 0 };
        std::vector<std::thread> pool;
        for (int i = 0; i < threads; ++i)
            pool.emplace_back ([&, i] {
                start.arrive_and_wait();
                made += quillon::createWavFolder (parent.getChildFile ("Track " + juce::String (i))) ? 1 : 0;
            });
        for (auto& t : pool)
            t.join();
        ASSERT_EQ (made.load(), threads) << "round " << round;
    }
}

// The recorder converts integer depths itself: a segment file is byte for byte what the
// framework's writer makes of the same frames (header, rounding, clipping, infinities, NaNs),
// across chunks and with pushes that end between the conversion's vector steps.
TEST (SegmentFiles, AreByteForByteWhatTheFrameworksWriterWritesOfTheSameFrames)
{
    const auto samples = awkwardSamples();
    const int frames = 3 * DiskRecorder::chunkFrames + 1001;
    const auto audio = makeBlock (frames, 2, [&] (int k, int ch) {
        const auto i = (size_t) k % samples.size();
        return samples[ch == 0 ? i : samples.size() - 1 - i];
    });

    for (const int bits : { 16, 24, 32 })
    {
        const auto folder = makeScratchFolder ("identical");
        {
            DiskRecorder recorder;
            recorder.bitDepth = bits;
            recorder.setSampleRate (48000.0);
            recorder.setFolder (folder);
            for (int done = 0; done < frames; done += 4099)
                recorder.push (audio.getReadPointer (0, done), audio.getReadPointer (1, done), juce::jmin (4099, frames - done));
            waitUntilDrained (recorder);
        }

        expectTheFrameworksFile (folder, audio, 48000.0, bits);
    }
}

// Segments whose data could pass 4 GiB, at rates far beyond audio ones, are written by the
// framework's writer itself (it states such sizes in a header of another form); either side of
// that limit, the file is the framework's.
TEST (SegmentFiles, AtRatesWhoseSegmentsNearFourGigabytesAreTheFrameworksToo)
{
    constexpr double rate = 2.0e7; // 30 seconds: 2.4 GB at 16 bits, 4.8 GB as floats
    const int frames = 5000;
    const auto audio = makeBlock (frames, 2, [] (int k, int ch) { return std::sin (0.01f * (float) k) * (ch == 0 ? 0.5f : -0.25f); });

    for (const int bits : { 16, 32 })
    {
        const auto folder = makeScratchFolder ("vast");
        {
            DiskRecorder recorder;
            recorder.bitDepth = bits;
            recorder.setSampleRate (rate);
            recorder.setFolder (folder);
            recorder.push (audio.getReadPointer (0), audio.getReadPointer (1), frames);
            waitUntilDrained (recorder);
        }

        expectTheFrameworksFile (folder, audio, rate, bits);
    }
}

// Runs whose two channels are one (the same pointer for both) are queued once and written to
// both channels: the file is byte for byte the framework's of the same frames, with the layout
// switching inside chunks and pushes.
TEST (SegmentFiles, HoldRunsQueuedOnceInBothChannelsByteForByte)
{
    const auto samples = awkwardSamples();
    // Stretches of alternating layout, the first stereo, of lengths that end inside chunks.
    const std::vector<int> stretches { 5000, 7001, 3, 9000, 1, 4099, 2 * DiskRecorder::chunkFrames + 17 };
    int frames = 0;
    for (int s : stretches)
        frames += s;
    auto audio = makeBlock (frames, 2, [&] (int k, int ch) {
        const auto i = (size_t) k % samples.size();
        return samples[ch == 0 ? i : samples.size() - 1 - i];
    });

    const auto folder = makeScratchFolder ("once");
    {
        DiskRecorder recorder;
        recorder.bitDepth = 24;
        recorder.setSampleRate (48000.0);
        recorder.setFolder (folder);
        int done = 0;
        for (size_t s = 0; s < stretches.size(); ++s)
        {
            const bool once = s % 2 == 1;
            if (once) // what the file must hold there: the left samples in both channels
                audio.copyFrom (1, done, audio, 0, done, stretches[s]);
            for (int end = done + stretches[s]; done < end;)
            {
                const int n = juce::jmin (4099, end - done);
                recorder.push (audio.getReadPointer (0, done), audio.getReadPointer (once ? 0 : 1, done), n);
                done += n;
            }
        }
        waitUntilDrained (recorder);
    }

    expectTheFrameworksFile (folder, audio, 48000.0, 24);
}
