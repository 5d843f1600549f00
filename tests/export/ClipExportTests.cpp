// What an export writes: which frames of the loop a selection stands for, the silence trim, and
// the sample format. Every file is read back with the framework's reader and with sox.
#include "ExportFixture.h"
#include "export/SilenceTrim.h"

#include <cmath>

using namespace quillon::test;

namespace
{
// Both readers agree with the expected frames and the file's format.
void expectClip (const juce::File& file, int bitDepth, int expectedFrames, const std::function<float (int, int)>& expected)
{
    const float step = bitDepth == 32 ? 0.0f : 1.0f / (float) (1 << (bitDepth - 1));
    for (const bool sox : { false, true })
    {
        SCOPED_TRACE (sox ? "read by sox" : "read by the framework");
        const auto content = sox ? readWithSox (file) : readWithJuce (file);
        ASSERT_TRUE (content.readable);
        EXPECT_EQ (content.channels, 2);
        EXPECT_EQ (content.sampleRate, ExportFixture::rate);
        EXPECT_EQ (content.bitsPerSample, bitDepth);
        EXPECT_EQ (content.floatingPoint, bitDepth == 32);
        // Integer files are within one step; floats are exact (within sox's 2^-24 grid).
        const float tolerance = bitDepth == 32 ? (sox ? std::ldexp (1.0f, -24) : 0.0f) : step * 1.0001f;
        EXPECT_TRUE (framesMatch (content.frames, expectedFrames, expected, tolerance));
    }
}

struct RangeCase
{
    const char* name;
    juce::int64 written;      // frames captured before the export (the loop holds 24000)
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

// With 34000 frames written the record line is at index 10000: indices below it hold frames
// 24000..33999, the others frames 10000..23999.
INSTANTIATE_TEST_SUITE_P (
    Exports, SelectionRange,
    ::testing::Values (RangeCase { "LeftOfTheRecordLine", 34000, 2000, 8000, 26000, 6000 },
                       RangeCase { "RightOfTheRecordLineIsThePreviousPass", 34000, 15000, 20000, 15000, 5000 },
                       RangeCase { "StraddlingTheRecordLineIsCutAtIt", 34000, 6000, 14000, 30000, 4000 },
                       RangeCase { "StartingAtTheRecordLineIsTheOldestAudio", 34000, 10000, 14000, 10000, 4000 },
                       RangeCase { "BeyondTheWrittenPartBeforeTheLoopFilled", 10000, 12000, 20000, -1, 0 },
                       RangeCase { "PartlyBeyondTheWrittenPart", 10000, 8000, 16000, 8000, 2000 }),
    [] (const auto& info) { return std::string (info.param.name); });

// 1000 frames whose only sound frames are 100..899: the frames around them are at most the
// threshold, exactly it in places. The edge frames are sound in one channel only.
float trimFixture (int frame, int channel, bool silentThroughout)
{
    if (silentThroughout || frame < 100 || frame >= 900)
    {
        const float quiet[] = { quillon::silenceThreshold, -quillon::silenceThreshold, 0.0005f, 0.0f };
        return quiet[(frame + channel) % 4];
    }
    if (frame == 100)
        return channel == 0 ? -0.0011f : 0.0f;
    if (frame == 899)
        return channel == 1 ? 0.0011f : 0.0f;
    return 0.5f * std::sin (0.05f * (float) frame + (float) channel);
}

struct TrimCase
{
    const char* name;
    bool autoTrim;
    bool silentThroughout;
    int expectedFirst;
    int expectedFrames;
};

class SilenceTrim : public ExportFixture, public ::testing::WithParamInterface<TrimCase>
{
};

TEST_P (SilenceTrim, KeepsTheFramesFromTheFirstToTheLastSoundFrame)
{
    const auto c = GetParam();
    h->autoTrim = c.autoTrim;
    h->recorder.bitDepth = 32;
    h.captureSignature (3000); // the clip starts elsewhere than at the loop's first frame
    capture (makeBlock (1000, 2, [&] (int k, int ch) { return trimFixture (k, ch, c.silentThroughout); }));

    exportSelection (3000, 4000);

    expectClip (theOneDraggedClip (dragged), 32, c.expectedFrames,
                [&] (int k, int ch) { return trimFixture (c.expectedFirst + k, ch, c.silentThroughout); });
}

INSTANTIATE_TEST_SUITE_P (Exports, SilenceTrim,
                          ::testing::Values (TrimCase { "SoundIn100To899", true, false, 100, 800 },
                                             TrimCase { "SilentThroughoutIsKeptWhole", true, true, 0, 1000 },
                                             TrimCase { "OffKeepsEveryFrame", false, false, 0, 1000 }),
                          [] (const auto& info) { return std::string (info.param.name); });

class SampleFormat : public ExportFixture, public ::testing::WithParamInterface<int>
{
};

TEST_P (SampleFormat, WritesTheRecordersBitDepth)
{
    const int bitDepth = GetParam();
    h->recorder.bitDepth = bitDepth;
    h->autoTrim = false;
    // Full scale at both ends of the range, then a loud sine.
    const auto loud = [] (int k, int ch)
    {
        if (k == 0)
            return ch == 0 ? 1.0f : -1.0f;
        return 0.99f * std::sin (0.031f * (float) k + 1.3f * (float) ch);
    };
    capture (makeBlock (2000, 2, loud));

    exportSelection (0, 2000);

    expectClip (theOneDraggedClip (dragged), bitDepth, 2000, loud);
}

INSTANTIATE_TEST_SUITE_P (Exports, SampleFormat, ::testing::Values (16, 24, 32),
                          [] (const auto& info)
                          { return info.param == 32 ? std::string ("Float32") : "Integer" + std::to_string (info.param); });
} // namespace
