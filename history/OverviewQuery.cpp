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
    const int known = peaks.bucketsKnown (level);
    // Peaks from the cache whose finest level is still being loaded: the next coarser one.
    if (known == 0 && peaks.isFinished() && level + 1 < SegmentPeaks::numLevels)
        return gather (peaks, level + 1, channel, lo, hi, extent);
    const juce::int64 size = SegmentPeaks::bucketFrames (level);
    const juce::int64 knownEnd = peaks.isFinished() ? hi : (juce::int64) known * size;
    const auto firstBucket = lo / size;
    const auto endBucket = juce::jmin ((juce::int64) known, (juce::jmin (hi, knownEnd) + size - 1) / size);
    if (firstBucket < endBucket)
    {
        peaks.extentOf (level, channel, (int) firstBucket, (int) endBucket, extent.min, extent.max);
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
    const int numSegments = (int) run.segments.size();
    int holding = -1; // the segment holding the first frame of the last column inside the run
    for (int i = 0; i < columns; ++i)
    {
        const auto a = first + (juce::int64) std::floor (width * i);
        const auto b = juce::jmax (a + 1, first + (juce::int64) std::floor (width * (i + 1)));
        const auto f0 = juce::jmax ((juce::int64) 0, a), f1 = juce::jmin (runEnd, b);
        Extent extent;
        if (f0 < f1)
        {
            // Columns go forward in time: the next one's first segment is this one or a later one.
            if (holding < 0)
                holding = run.segmentAt (f0);
            while (holding + 1 < numSegments && run.segments[(size_t) holding + 1].firstFrame <= f0)
                ++holding;
        }
        for (int s = f0 < f1 ? holding : -1; s >= 0 && s < numSegments; ++s)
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
