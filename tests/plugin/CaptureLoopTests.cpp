#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>

using quillon::test::makeBlock;
using quillon::test::ProcessorHarness;
using quillon::test::signature;

namespace
{
// 1250 frames: four whole peak blocks and a partial fifth (indices 1024..1249).
constexpr double rate = 1000.0;
constexpr double seconds = 1.25;
constexpr int length = 1250;

juce::AudioBuffer<float> constantBlock (int n, float left, float right)
{
    return makeBlock (n, 2, [=] (int, int ch) { return ch == 0 ? left : right; });
}
} // namespace

TEST (CaptureLoop, RebuildGivesLoopOfRateTimesDurationWithZeroedPeaks)
{
    ProcessorHarness h (rate, seconds);
    EXPECT_EQ (h.loopLength(), length);
    const auto peaks = quillon::test::peaksOf (h->loop);
    EXPECT_EQ (peaks.size(), (size_t) (length / 256 + 2) * 4);
    EXPECT_TRUE (std::all_of (peaks.begin(), peaks.end(), [] (float v) { return v == 0.0f; }));
    EXPECT_EQ (h.written(), 0);
    EXPECT_EQ (quillon::test::storedMagnitude (h->loop, length), 0.0f);
}

TEST (CaptureLoop, BlockCrossingTheEndIsStoredInOrderAcrossTheWrap)
{
    ProcessorHarness h (rate, seconds);
    h.captureSignature (length - 100, 1150);
    h.captureSignature (300, 300); // crosses index L-1 -> 0

    ASSERT_EQ (h.written(), length + 200);
    for (int i = 0; i < length; ++i)
    {
        // Index i holds the newest absolute frame congruent to i.
        const juce::int64 frame = i < 200 ? length + i : i;
        ASSERT_EQ (h.storedSample (0, i), signature (frame, 0)) << i;
        ASSERT_EQ (h.storedSample (1, i), signature (frame, 1)) << i;
    }
}

TEST (CaptureLoop, WrapFlushesThePartialLastBlockAndStartsBlockZeroAfresh)
{
    ProcessorHarness h (rate, seconds);
    auto loud = constantBlock (length, 0.5f, 0.75f);
    h.process (loud);

    // Only the first 10 frames of the second pass: block 0 must describe them alone.
    auto quiet = constantBlock (10, -0.25f, -0.125f);
    h.process (quiet);

    EXPECT_EQ (h.peakEntry (4), (std::vector<float> { 0.0f, 0.5f, 0.0f, 0.75f })); // flushed partial block
    EXPECT_EQ (h.peakEntry (0), (std::vector<float> { -0.25f, 0.0f, -0.125f, 0.0f }));
    EXPECT_EQ (h.peakEntry (1), (std::vector<float> { 0.0f, 0.5f, 0.0f, 0.75f }));
    // Entries past the final partial block stay zero.
    EXPECT_EQ (h.peakEntry (5), (std::vector<float> { 0.0f, 0.0f, 0.0f, 0.0f }));
    // Block 0 is the running one: the next frames go on accumulating it.
    auto quieter = constantBlock (5, -0.5f, -0.0625f);
    h.process (quieter);
    EXPECT_EQ (h.peakEntry (0), (std::vector<float> { -0.5f, 0.0f, -0.125f, 0.0f }));
}

TEST (CaptureLoop, PeaksNeverExcludeZeroAndSilenceClearsAWholeBlock)
{
    ProcessorHarness h (rate, seconds);
    auto loud = constantBlock (length, 0.9f, -0.9f);
    h.process (loud);
    for (int b = 0; b < 5; ++b)
        EXPECT_EQ (h.peakEntry (b), (std::vector<float> { 0.0f, 0.9f, -0.9f, 0.0f })) << b;

    // The second pass: silence over block 0 exactly, in uneven blocks; the entry is zero as soon as
    // the call that wrote its last frame returns. Block 1 keeps its old entry.
    for (int n : { 100, 100, 56 })
    {
        auto silence = constantBlock (n, 0.0f, 0.0f);
        h.process (silence);
    }
    EXPECT_EQ (h.peakEntry (0), (std::vector<float> { 0.0f, 0.0f, 0.0f, 0.0f }));
    EXPECT_EQ (h.peakEntry (1), (std::vector<float> { 0.0f, 0.9f, -0.9f, 0.0f }));
}

TEST (CaptureLoop, RunningBlockIsVisibleAtOnceAndAccumulatesAcrossCalls)
{
    ProcessorHarness h (rate, seconds);
    auto first = constantBlock (10, 0.25f, 0.25f);
    h.process (first);
    EXPECT_EQ (h.peakEntry (0), (std::vector<float> { 0.0f, 0.25f, 0.0f, 0.25f }));

    auto second = constantBlock (10, -0.5f, 0.125f);
    h.process (second);
    EXPECT_EQ (h.peakEntry (0), (std::vector<float> { -0.5f, 0.25f, 0.0f, 0.25f }));
}

struct InputModeCase
{
    int mode;
    float storedLeft, storedRight;
};

class CaptureInputMode : public ::testing::TestWithParam<InputModeCase>
{
};

TEST_P (CaptureInputMode, StoresTheChosenChannelsAndNeverChangesTheOutput)
{
    const auto c = GetParam();
    ProcessorHarness h (rate, seconds);
    h->inputMode = c.mode;

    auto block = constantBlock (300, 0.5f, -0.25f);
    const auto input = block;
    h.process (block);

    EXPECT_TRUE (quillon::test::identical (block, input));
    for (int i : { 0, 150, 299 })
    {
        EXPECT_EQ (h.storedSample (0, i), c.storedLeft);
        EXPECT_EQ (h.storedSample (1, i), c.storedRight);
    }
    EXPECT_EQ (h.peakEntry (0)[0], juce::jmin (0.0f, c.storedLeft));
    EXPECT_EQ (h.peakEntry (0)[1], juce::jmax (0.0f, c.storedLeft));
    EXPECT_EQ (h.peakEntry (0)[2], juce::jmin (0.0f, c.storedRight));
    EXPECT_EQ (h.peakEntry (0)[3], juce::jmax (0.0f, c.storedRight));
}

INSTANTIATE_TEST_SUITE_P (AllModes, CaptureInputMode,
                          ::testing::Values (InputModeCase { 0, 0.5f, -0.25f },
                                             InputModeCase { 1, 0.125f, 0.125f },
                                             InputModeCase { 2, 0.5f, 0.5f },
                                             InputModeCase { 3, -0.25f, -0.25f },
                                             InputModeCase { 4, 0.5f, -0.25f },
                                             InputModeCase { -1, 0.5f, -0.25f }),
                          [] (const auto& info) {
                              const int m = info.param.mode;
                              return std::string (m < 0 ? "ModeMinus" : "Mode") + std::to_string (std::abs (m));
                          });

namespace
{
// The capture as a plain per-frame loop: the loop, the peaks and the accumulators it must leave.
struct CaptureModel
{
    explicit CaptureModel (int frames) : left (frames), right (frames), peaks ((size_t) (frames / 256 + 2) * 4) {}

    void capture (const juce::AudioBuffer<float>& block, int mode)
    {
        const int last = block.getNumChannels() - 1;
        for (int k = 0; k < block.getNumSamples(); ++k)
        {
            float a = block.getSample (0, k), b = block.getSample (last, k);
            if (mode == 1)
                a = b = (a + b) * 0.5f;
            else if (mode == 2)
                b = a;
            else if (mode == 3)
                a = b;
            left[(size_t) index] = a;
            right[(size_t) index] = b;
            if (index / 256 != current)
            {
                flush();
                acc = { 0.0f, 0.0f, 0.0f, 0.0f };
                current = index / 256;
            }
            acc = { std::min (acc[0], a), std::max (acc[1], a), std::min (acc[2], b), std::max (acc[3], b) };
            index = (index + 1) % (int) left.size();
        }
        flush();
    }

    void flush() { std::copy (acc.begin(), acc.end(), peaks.begin() + current * 4); }

    std::vector<float> left, right, peaks;
    std::array<float, 4> acc {};
    int index = 0, current = 0;
};

// The loop, every peak entry and a reader's copy of the whole loop are what the model gives.
void expectLoopMatches (ProcessorHarness& h, const CaptureModel& model, int round)
{
    for (int i = 0; i < length; ++i)
    {
        ASSERT_EQ (h.storedSample (0, i), model.left[(size_t) i]) << "round " << round << " index " << i;
        ASSERT_EQ (h.storedSample (1, i), model.right[(size_t) i]) << "round " << round << " index " << i;
    }
    ASSERT_EQ (quillon::test::peaksOf (h->loop), model.peaks) << "round " << round;

    // A reader copying the whole loop gets it in time order, whichever way each block is kept.
    const juce::int64 written = h.written();
    juce::AudioBuffer<float> copy;
    ASSERT_TRUE (quillon::LoopAccess (h->loop).copy (written - length, written, copy));
    for (int k = 0; k < copy.getNumSamples(); ++k)
    {
        const auto i = (size_t) ((juce::jmax ((juce::int64) 0, written - length) + k) % length);
        ASSERT_EQ (copy.getSample (0, k), model.left[i]) << "round " << round << " frame " << k;
        ASSERT_EQ (copy.getSample (1, k), model.right[i]) << "round " << round << " frame " << k;
    }
}

juce::AudioBuffer<float> randomBlock (int n, int channels, juce::Random& random)
{
    return makeBlock (n, channels, [&] (int, int) {
        return random.nextInt (8) == 0 ? 0.0f : random.nextFloat() * 2.0f - 1.0f;
    });
}
} // namespace

// Uneven block sizes (odd starts and lengths, runs across peak blocks and the wrap), every input
// mode, mono and stereo buffers, switched from block to block: the loop and every peak entry must
// be what the per-frame rule gives.
TEST (CaptureLoop, MixedBlocksModesAndLayoutsMatchThePerFrameRule)
{
    ProcessorHarness h (rate, seconds);
    CaptureModel model (length);
    juce::Random random (42);
    const int sizes[] = { 1, 3, 2, 5, 7, 31, 32, 33, 100, 257, 600, 4, 9 };
    for (int round = 0; round < 60; ++round)
    {
        const int n = sizes[round % std::size (sizes)];
        const int channels = round % 7 == 3 ? 1 : 2;
        const int mode = (round / 2) % 5;
        auto block = randomBlock (n, channels, random);
        h->inputMode = mode;
        model.capture (block, mode);
        h.process (block);
        ASSERT_NO_FATAL_FAILURE (expectLoopMatches (h, model, round));
    }
}

// One-sided blocks (a mono bus, or the left or the right input alone) over several passes, as
// most of them are stored: 125-frame blocks, which end exactly at the end of the loop, then
// 32-frame ones, which start each peak block and cross the end. Now and then a stereo block makes
// its peak block hold both channels again.
TEST (CaptureLoop, OneSidedBlocksOverSeveralPassesMatchThePerFrameRule)
{
    ProcessorHarness h (rate, seconds);
    CaptureModel model (length);
    juce::Random random (7);
    int round = 0;
    for (int n : { 125, 32 })
        for (int frames = 0; frames < 3 * length; frames += n, ++round)
        {
            const bool twoSided = round % 11 == 5;
            const int kind = (round / 13) % 3; // a mono bus, the left input, the right input
            const int mode = twoSided || kind == 0 ? 0 : kind + 1;
            auto block = randomBlock (n, twoSided || kind != 0 ? 2 : 1, random);
            h->inputMode = mode;
            model.capture (block, mode);
            h.process (block);
            ASSERT_NO_FATAL_FAILURE (expectLoopMatches (h, model, round));
        }
}
