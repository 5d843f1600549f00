#include "history/OverviewQuery.h"
#include "history/SegmentPeaks.h"

#include <cmath>
#include <limits>

namespace quillon
{
namespace
{
struct Extent
{
    float min = std::numeric_limits<float>::max();
    float max = std::numeric_limits<float>::lowest();
    bool any = false;
};

// Frames [lo, hi) of one segment's peaks from `level`, the part not yet known there from the
// levels below (a growing segment publishes its coarse buckets last).
void gather (const SegmentPeaks& peaks, int level, int channel, juce::int64 lo, juce::int64 hi, Extent& extent)
{
    if (lo >= hi)
        return;
    const juce::int64 size = SegmentPeaks::bucketFrames (level);
    const int known = peaks.bucketsKnown (level);
    const juce::int64 knownEnd = peaks.isFinished() ? hi : (juce::int64) known * size;
    const auto firstBucket = lo / size;
    const auto endBucket = juce::jmin ((juce::int64) known, (juce::jmin (hi, knownEnd) + size - 1) / size);
    for (auto b = firstBucket; b < endBucket; ++b)
    {
        extent.min = juce::jmin (extent.min, peaks.minOf (level, channel, (int) b));
        extent.max = juce::jmax (extent.max, peaks.maxOf (level, channel, (int) b));
        extent.any = true;
    }
    if (hi > knownEnd && level > 0)
        gather (peaks, level - 1, channel, juce::jmax (lo, knownEnd), hi, extent);
}

int levelFor (double columnFrames)
{
    int level = 0;
    while (level + 1 < SegmentPeaks::numLevels && SegmentPeaks::bucketFrames (level + 1) <= columnFrames)
        ++level;
    return level;
}
} // namespace

void overviewColumns (const HistoryRun& run, int channel, juce::int64 first, juce::int64 end, int columns,
                      float* mins, float* maxs)
{
    if (columns <= 0)
        return;
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    const auto runEnd = run.framesNow();
    const double width = (double) (end - first) / columns;
    const int level = levelFor (width);
    for (int i = 0; i < columns; ++i)
    {
        const auto a = first + (juce::int64) std::floor (width * i);
        const auto b = juce::jmax (a + 1, first + (juce::int64) std::floor (width * (i + 1)));
        const auto f0 = juce::jmax ((juce::int64) 0, a), f1 = juce::jmin (runEnd, b);
        Extent extent;
        for (int s = f0 < f1 ? run.segmentAt (f0) : -1; s >= 0 && s < (int) run.segments.size(); ++s)
        {
            const auto& segment = run.segments[(size_t) s];
            if (segment.firstFrame >= f1)
                break;
            if (segment.peaks == nullptr)
                continue;
            const bool growing = run.live && s + 1 == (int) run.segments.size();
            const auto segmentFrames = growing ? juce::jmax (segment.frames, segment.peaks->framesKnown()) : segment.frames;
            gather (*segment.peaks, level, channel, juce::jmax ((juce::int64) 0, f0 - segment.firstFrame),
                    juce::jmin (segmentFrames, f1 - segment.firstFrame), extent);
        }
        mins[i] = extent.any ? extent.min : nan;
        maxs[i] = extent.any ? extent.max : nan;
    }
}
} // namespace quillon
