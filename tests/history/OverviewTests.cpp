// The overview: peaks at a few zoom levels, the column query over a run's segments, and their
// cache form.
#include "history/OverviewQuery.h"
#include "history/SegmentPeaks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>

using namespace quillon;

namespace
{
// A signal with a different extent in every stretch, and a few lone spikes.
float sample (juce::int64 frame, int channel)
{
    if (frame % 9973 == 17)
        return channel == 0 ? 0.99f : -0.97f;
    return 0.6f * std::sin ((float) frame * 0.0007f + (float) channel) * std::sin ((float) frame * 0.000013f);
}

std::shared_ptr<SegmentPeaks> peaksOf (juce::int64 first, int frames, bool finish = true, int pieceSize = 777)
{
    auto peaks = std::make_shared<SegmentPeaks> (2, frames);
    std::vector<float> l ((size_t) pieceSize), r ((size_t) pieceSize);
    for (int done = 0; done < frames; done += pieceSize)
    {
        const int n = juce::jmin (pieceSize, frames - done);
        for (int k = 0; k < n; ++k)
        {
            l[(size_t) k] = sample (first + done + k, 0);
            r[(size_t) k] = sample (first + done + k, 1);
        }
        const float* channels[] = { l.data(), r.data() };
        peaks->add (channels, n);
    }
    if (finish)
        peaks->finish();
    return peaks;
}

HistoryRun runOf (std::initializer_list<int> lengths)
{
    HistoryRun run;
    run.sampleRate = 48000.0;
    run.numChannels = 2;
    for (const int length : lengths)
    {
        HistorySegment s;
        s.firstFrame = run.frames;
        s.frames = length;
        s.peaks = peaksOf (run.frames, length);
        run.segments.push_back (s);
        run.frames += length;
    }
    return run;
}

float trueExtent (juce::int64 a, juce::int64 b, int channel, bool max)
{
    // The signal of the longest run below, made once.
    static const auto frames = [] {
        std::array<std::vector<float>, 2> f;
        for (int c = 0; c < 2; ++c)
            for (juce::int64 k = 0; k < 1423457; ++k)
                f[(size_t) c].push_back (sample (k, c));
        return f;
    }();
    const auto& channelFrames = frames[(size_t) channel];
    const auto lo = juce::jlimit ((juce::int64) 0, (juce::int64) channelFrames.size(), a);
    const auto hi = juce::jlimit (lo, (juce::int64) channelFrames.size(), b);
    const auto extent = std::minmax_element (channelFrames.begin() + lo, channelFrames.begin() + hi);
    return lo == hi ? (max ? -2.0f : 2.0f) : (max ? *extent.second : *extent.first);
}
} // namespace

TEST (Overview, ColumnsHoldTheTrueExtentAtEveryZoomAndAcrossSegments)
{
    const auto run = runOf ({ 300000, 1000000, 123457 });
    struct Case
    {
        juce::int64 first, end;
        int columns;
    };
    // Columns narrower than a base bucket, and about as wide as each level's buckets, some
    // crossing segment boundaries.
    const Case cases[] = { { 299000, 301000, 7 }, { 0, 1423457, 100 }, { 250000, 450000, 12 }, { 1, 1423456, 3 } };
    const float step = 1.0f / 32767.0f;
    for (const auto& c : cases)
        for (int channel = 0; channel < 2; ++channel)
        {
            std::vector<float> mins ((size_t) c.columns), maxs ((size_t) c.columns);
            overviewColumns (run, channel, c.first, c.end, c.columns, mins.data(), maxs.data());
            const double width = (double) (c.end - c.first) / c.columns;
            const juce::int64 slack = SegmentPeaks::bucketFrames (SegmentPeaks::numLevels - 1);
            for (int i = 0; i < c.columns; ++i)
            {
                const auto a = c.first + (juce::int64) std::floor (width * i);
                const auto b = juce::jmax (a + 1, c.first + (juce::int64) std::floor (width * (i + 1)));
                SCOPED_TRACE (testing::Message() << c.first << ".." << c.end << " column " << i << " channel " << channel);
                // Never less than what the column holds, never more than what its buckets hold.
                EXPECT_LE (mins[(size_t) i], trueExtent (a, b, channel, false) + step);
                EXPECT_GE (maxs[(size_t) i], trueExtent (a, b, channel, true) - step);
                EXPECT_GE (mins[(size_t) i], trueExtent (a - slack, b + slack, channel, false) - step);
                EXPECT_LE (maxs[(size_t) i], trueExtent (a - slack, b + slack, channel, true) + step);
            }
        }
}

TEST (Overview, WhatIsNotBuiltOrOutsideTheRunReadsUnknown)
{
    auto run = runOf ({ 50000, 50000 });
    run.segments[1].peaks = std::make_shared<SegmentPeaks> (2, 50000); // nothing read yet
    float mins[4], maxs[4];
    overviewColumns (run, 0, -50000, 150000, 4, mins, maxs);
    EXPECT_TRUE (std::isnan (mins[0]) && std::isnan (maxs[0]));   // before the run
    EXPECT_FALSE (std::isnan (mins[1]) || std::isnan (maxs[1]));  // the first file
    EXPECT_TRUE (std::isnan (mins[2]) && std::isnan (maxs[2]));   // the second, not read yet
    EXPECT_TRUE (std::isnan (mins[3]) && std::isnan (maxs[3]));   // after the run
}

TEST (Overview, AGrowingSegmentShowsItsNewestFramesFromTheFinerLevels)
{
    // The recorder's open file: 20000 frames fed so far, one spike near the end, where the
    // 16384-frame level has no bucket yet.
    HistoryRun run;
    run.sampleRate = 48000.0;
    run.numChannels = 2;
    run.live = true;
    HistorySegment s;
    auto peaks = std::make_shared<SegmentPeaks> (2, 1440000);
    std::vector<float> l (20000, 0.1f), r (20000, -0.1f);
    l[19000] = 0.9f;
    const float* channels[] = { l.data(), r.data() };
    peaks->add (channels, 20000);
    s.peaks = peaks;
    run.segments.push_back (s);

    EXPECT_EQ (run.framesNow(), 19456); // whole base buckets only, until the file is finished
    float mn, mx;
    overviewColumns (run, 0, 0, 19456, 1, &mn, &mx);
    EXPECT_NEAR (mx, 0.9f, 1e-4f);
    EXPECT_NEAR (mn, 0.1f, 1e-4f);
}

TEST (Overview, CacheFormKeepsEveryLevelAndRefusesAMismatch)
{
    const auto peaks = peaksOf (0, 100001);
    const auto bytes = peaks->serialise();
    const auto back = SegmentPeaks::deserialise (bytes.getData(), bytes.getSize(), 2, 100001);
    ASSERT_NE (back, nullptr);
    EXPECT_TRUE (back->isFinished());
    EXPECT_EQ (back->framesKnown(), 100001);
    for (int level = 0; level < SegmentPeaks::numLevels; ++level)
    {
        ASSERT_EQ (back->bucketsKnown (level), peaks->bucketsKnown (level));
        for (int b = 0; b < peaks->bucketsKnown (level); ++b)
            for (int c = 0; c < 2; ++c)
            {
                ASSERT_EQ (back->minOf (level, c, b), peaks->minOf (level, c, b));
                ASSERT_EQ (back->maxOf (level, c, b), peaks->maxOf (level, c, b));
            }
    }
    EXPECT_EQ (SegmentPeaks::deserialise (bytes.getData(), bytes.getSize() - 1, 2, 100001), nullptr);
    EXPECT_EQ (SegmentPeaks::deserialise (bytes.getData(), bytes.getSize(), 2, 200000), nullptr);
}
