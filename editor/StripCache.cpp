#include "editor/StripCache.h"
#include "plugin/QuillonProcessor.h"

#include <cmath>
#include <cstring>

namespace quillon
{
bool StripLayout::sameAs (const StripLayout& o) const noexcept
{
    // Compared bit for bit: a NaN gain is the same gain as the last frame's NaN.
    const bool sameGain = std::memcmp (&gainDb, &o.gainDb, sizeof (float)) == 0;
    return width == o.width && height == o.height && stereo == o.stereo && theme == o.theme && sameGain
        && map.start == o.map.start && map.span == o.map.span && map.length == o.map.length
        && map.width == o.map.width && build == o.build && selectionStart == o.selectionStart
        && selectionEnd == o.selectionEnd;
}

juce::Range<int> columnsTouchedBy (const ViewMapping& map, int first, int end) noexcept
{
    // A column read from peak blocks takes in whole blocks, up to one block beyond its frames.
    constexpr int block = QuillonProcessor::peakBlockFrames;
    const double left = std::floor (map.sampleToX ((double) first - block)) - 1.0;
    const double right = std::ceil (map.sampleToX ((double) end + block)) + 1.0;
    const auto from = (int) juce::jlimit (0.0, (double) map.width, left);
    const auto to = (int) juce::jlimit (0.0, (double) map.width, right);
    return { from, juce::jmax (from, to) };
}

int filledColumns (const ViewMapping& map, int extent) noexcept
{
    // xToSample grows with the column: the first column starting at or past the extent.
    int lo = 0, hi = map.width;
    while (lo < hi)
    {
        const int mid = lo + (hi - lo) / 2;
        if (map.xToSample (mid) >= extent)
            hi = mid;
        else
            lo = mid + 1;
    }
    return lo;
}
} // namespace quillon
