/*
 * Reduces the loop's audio to one minimum and maximum per pixel column. Each column's frame span
 * comes from the view mapping; short spans are scanned frame by frame, longer ones are merged from
 * stored peak blocks, so the cost of a wide view stays low. Both channels are gathered separately
 * and only joined at the end when the view is not stereo.
 */
#include "editor/ColumnScan.h"
#include "plugin/CaptureStorage.h"
#include "plugin/QuillonProcessor.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace quillon
{
namespace
{
constexpr int peakBlockFrames = QuillonProcessor::peakBlockFrames;

struct Range
{
    float min = 0.0f, max = 0.0f;

    void include (float lo, float hi) noexcept
    {
        min = juce::jmin (min, lo);
        max = juce::jmax (max, hi);
    }
};

Range scanFrames (const quillon::ColumnSource& source, int channel, int first, int count) noexcept
{
    // Large enough because the caller comes here only with fewer than peakBlockFrames frames.
    float frames[peakBlockFrames];
    if (channel == 0)
        quillon::loadFrames (frames, source.left, first, count);
    else
        quillon::loadRightFrames (frames, source.left, source.right, source.rightLayout, peakBlockFrames, first, count);
    const auto found = juce::FloatVectorOperations::findMinAndMax (frames, count);
    Range r;
    r.include (found.getStart(), found.getEnd());
    return r;
}
} // namespace

int scanColumns (const quillon::ColumnSource& source, const ViewMapping& map, bool stereo, ColumnBuffers out) noexcept
{
    return scanColumns (source, map, stereo, out, 0, map.width);
}

int scanColumns (const quillon::ColumnSource& source, const ViewMapping& map, bool stereo, ColumnBuffers out,
                 int first, int endColumn) noexcept
{
    const int extent = source.extent;
    endColumn = juce::jmin (endColumn, map.width);
    for (int j = juce::jmax (0, first); j < endColumn; ++j)
    {
        const int i = map.xToSample (j);
        if (i >= extent)
            return j;
        // When zoomed in so far that neighbouring columns map to the same frame, each still covers
        // at least one; the extent caps the last column.
        const int end = juce::jmin (juce::jmax (i + 1, map.xToSample (j + 1)), extent);

        Range left, right;
        if (end - i < peakBlockFrames)
        {
            left = scanFrames (source, 0, i, end - i);
            right = scanFrames (source, 1, i, end - i);
        }
        else
        {
            // Blocks are taken whole, so a column's edges round outwards: with 64-frame blocks,
            // the span [100, 200) would read blocks 1 to 3, frames 64 to 255. The cap keeps the
            // index inside the stored blocks.
            const int lastBlock = juce::jmin (source.numPeakBlocks - 1, (end - 1) / peakBlockFrames);
            for (int b = i / peakBlockFrames; b <= lastBlock; ++b)
            {
                const float* entry = source.peaks + (size_t) b * 4;
                left.include (quillon::loadRelaxed (entry[0]), quillon::loadRelaxed (entry[1]));
                right.include (quillon::loadRelaxed (entry[2]), quillon::loadRelaxed (entry[3]));
            }
        }

        if (stereo)
        {
            out.top[j] = left.max;
            out.bottom[j] = left.min;
            out.top2[j] = right.max;
            out.bottom2[j] = right.min;
        }
        else
        {
            out.top[j] = juce::jmax (left.max, right.max);
            out.bottom[j] = juce::jmin (left.min, right.min);
        }
    }
    return endColumn;
}
} // namespace quillon
