// What an export writes: which frames of the loop a selection stands for, the silence trim, and
// the sample format. Every file is read back with the framework's reader and with sox.
#include "ExportFixture.h"
#include "export/SilenceTrim.h"
#include "support/StampReading.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <limits>

using namespace quillon::test;

namespace
{
// Both readers agree with the expected frames and the file's format.
void expectClip (const juce::File& file, int bitDepth, int expectedFrames, const std::function<float (int, int)>& expected)
{
    for (const bool sox : { false, true })
    {
        SCOPED_TRACE (sox ? "read by sox" : "read by the framework");
        const auto content = sox ? readWithSox (file) : readWithJuce (file);
        ASSERT_TRUE (content.has_value());
        EXPECT_EQ (content->channels, 2);
        EXPECT_EQ (content->rate, ExportFixture::rate);
        EXPECT_EQ (content->bits, bitDepth);
        EXPECT_EQ (content->isFloat, bitDepth == 32);
        EXPECT_EQ (content->frames, expectedFrames);
        // Integer files are within one step; floats are exact (within sox's 2^-24 grid, and
        // clipped at full scale by sox).
        const float step = bitDepth == 32 ? 0.0f : 1.0f / (float) (1 << (bitDepth - 1));
        const float tolerance = bitDepth == 32 ? (sox ? std::ldexp (1.0f, -24) : 0.0f) : step * 1.0001f;
        const auto seen = [&] (int k, int ch) { return sox ? juce::jlimit (-1.0f, 1.0f, expected (k, ch)) : expected (k, ch); };
        EXPECT_TRUE (framesMatch (content->audio, expectedFrames, seen, tolerance));
    }
}

struct RangeCase
{
    const char* name;
    juce::int64 written;      // frames captured before the export (the loop holds 192000)
    int selectionStart, selectionEnd;
    juce::int64 expectedFirst; // first absolute frame in the clip, -1 for no clip at all
    int expectedFrames;
};

class SelectionRange : public ExportFixture, public ::testing::WithParamInterface<RangeCase>
{
};

TEST_P (SelectionRange, ExportsTheFramesTheSelectionShowsNow)
{
    const auto c = GetParam();
    h->autoTrim = false;
    h->recorder.bitDepth = 32;
    h.captureSignature (c.written);

    exportSelection (c.selectionStart, c.selectionEnd);

    if (c.expectedFirst < 0)
    {
        EXPECT_TRUE (dragged.empty());
        EXPECT_TRUE (clipFiles().isEmpty());
        return;
    }
    const auto clip = theOneDraggedClip (dragged);
    EXPECT_EQ (clipFiles().size(), 1);
    expectClip (clip, 32, c.expectedFrames, [&] (int k, int ch) { return signature (c.expectedFirst + k, ch); });
}

// With 272000 frames written the record line is at index 80000: indices below it hold frames
// 192000..271999, the others frames 80000..191999.
INSTANTIATE_TEST_SUITE_P (
    Exports, SelectionRange,
    ::testing::Values (RangeCase { "LeftOfTheRecordLine", 272000, 20000, 60000, 212000, 40000 },
                       RangeCase { "RightOfTheRecordLineIsThePreviousPass", 272000, 90000, 192000, 90000, 102000 },
                       RangeCase { "StraddlingTheRecordLineIsCutAtIt", 272000, 60000, 100000, 252000, 20000 },
                       RangeCase { "StartingAtTheRecordLineIsTheOldestAudio", 272000, 80000, 90000, 80000, 10000 },
                       RangeCase { "BeyondTheWrittenPartBeforeTheLoopFilled", 80000, 100000, 150000, -1, 0 },
                       RangeCase { "PartlyBeyondTheWrittenPart", 80000, 60000, 120000, 60000, 20000 }),
    [] (const auto& info) { return std::string (info.param.name); });

struct TrimCase
{
    const char* name;
    bool autoTrim;
    int clipFrames;
    int soundStart, soundEnd; // the only sound frames; none when equal
    int expectedFirst, expectedFrames;
};

// Sound only in [soundStart, soundEnd): the frames around it are at most the threshold, exactly it
// in places. The first and last sound frames are sound in one channel only.
float trimFixture (const TrimCase& c, int frame, int channel)
{
    if (frame < c.soundStart || frame >= c.soundEnd)
    {
        const float quiet[] = { quillon::silenceThreshold, -quillon::silenceThreshold, 0.0005f, 0.0f };
        return quiet[(frame + channel) % 4];
    }
    if (frame == c.soundStart)
        return channel == 0 ? -0.0011f : 0.0f;
    if (frame == c.soundEnd - 1)
        return channel == 1 ? 0.0011f : 0.0f;
    return 0.5f * std::sin (0.05f * (float) frame + (float) channel);
}

class SilenceTrim : public ExportFixture, public ::testing::WithParamInterface<TrimCase>
{
};

TEST_P (SilenceTrim, KeepsTheFramesFromTheFirstToTheLastSoundFrame)
{
    const auto c = GetParam();
    h->autoTrim = c.autoTrim;
    h->recorder.bitDepth = 32;
    capture (makeBlock (c.clipFrames, 2, [&] (int k, int ch) { return trimFixture (c, k, ch); }));

    exportSelection (0, c.clipFrames);

    expectClip (theOneDraggedClip (dragged), 32, c.expectedFrames,
                [&] (int k, int ch) { return trimFixture (c, c.expectedFirst + k, ch); });
}

INSTANTIATE_TEST_SUITE_P (
    Exports, SilenceTrim,
    ::testing::Values (TrimCase { "SoundIn100To899", true, 1000, 100, 900, 100, 800 },
                       TrimCase { "SilentThroughoutIsKeptWhole", true, 1000, 0, 0, 0, 1000 },
                       TrimCase { "OffKeepsEveryFrame", false, 1000, 100, 900, 0, 1000 },
                       // Silence longer than a piece of the loop read at a time, at both ends.
                       TrimCase { "SilenceLongerThanAPieceAtBothEnds", true, 190000, 70000, 120000, 70000, 50000 },
                       TrimCase { "SilentThroughoutForSeveralPieces", true, 190000, 0, 0, 0, 190000 }),
    [] (const auto& info) { return std::string (info.param.name); });

// Full scale at the first frame, beyond it at the second, then a loud sine.
float loud (int frame, int channel)
{
    if (frame < 2)
        return (channel == 0 ? 1.0f : -1.0f) * (frame == 0 ? 1.0f : 1.5f);
    return 0.99f * std::sin (0.031f * (float) frame + 1.3f * (float) channel);
}

class SampleFormat : public ExportFixture, public ::testing::WithParamInterface<int>
{
};

TEST_P (SampleFormat, WritesTheRecordersBitDepth)
{
    const int bitDepth = GetParam();
    h->recorder.bitDepth = bitDepth;
    h->autoTrim = false;
    capture (makeBlock (2000, 2, loud));

    exportSelection (0, 2000);

    // Integer samples clip at full scale; float samples keep what is beyond it.
    expectClip (theOneDraggedClip (dragged), bitDepth, 2000, [bitDepth] (int k, int ch) { return bitDepth == 32 ? loud (k, ch) : juce::jlimit (-1.0f, 1.0f, loud (k, ch)); });
}

TEST_P (SampleFormat, WritesTheSameBytesAsTheFrameworksWriterGivenTheWholeClip)
{
    const int bitDepth = GetParam();
    h->recorder.bitDepth = bitDepth;
    h->autoTrim = false;
    // Longer than a piece, with values whose conversion is easy to get wrong.
    const float inf = std::numeric_limits<float>::infinity();
    const float special[] = { 1.0f, -1.0f, 2.0f, -2.0f, inf, -inf, std::nanf (""), 0.0f, -0.0f,
                              0.5f / 32768.0f, -0.5f / 32768.0f, 0.5f / 8388608.0f, 1.0e-30f, 0.99999994f };
    const auto clip = makeBlock (100000, 2, [&] (int k, int ch) { return k < 28 ? special[(k + ch) % 14] : loud (k, ch) * (float) (k % 7) * 0.2f; });
    capture (clip);

    exportSelection (0, 100000);

    // The framework's writer, given the clip's stamp.
    const auto stamp = readStampBothWays (theOneDraggedClip (dragged));
    ASSERT_TRUE (stamp.has_value()) << "the clip carries no stamp";
    const auto reference = juce::File (juce::SystemStats::getEnvironmentVariable ("HOME", {})).getChildFile ("reference.wav");
    {
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (new juce::FileOutputStream (reference, 0x8000), rate, juce::AudioChannelSet::stereo(),
                                 bitDepth, quillon::stampMetadata (*stamp), 0));
        ASSERT_NE (writer, nullptr);
        ASSERT_TRUE (writer->writeFromFloatArrays (clip.getArrayOfReadPointers(), 2, clip.getNumSamples()));
    }
    juce::MemoryBlock exported, expected;
    ASSERT_TRUE (theOneDraggedClip (dragged).loadFileAsData (exported));
    ASSERT_TRUE (reference.loadFileAsData (expected));
    EXPECT_EQ (exported.getSize(), expected.getSize());
    EXPECT_TRUE (exported == expected);
}

INSTANTIATE_TEST_SUITE_P (Exports, SampleFormat, ::testing::Values (16, 24, 32),
                          [] (const auto& info) { return info.param == 32 ? std::string ("Float32") : "Integer" + std::to_string (info.param); });
} // namespace
