/*
 * Answers how long a run is now and which segment holds a frame, from the scanned snapshot plus
 * what a live run's last segment has published since.
 */
#include "history/Timeline.h"
#include "history/SegmentPeaks.h"

#include <algorithm>

namespace quillon
{
juce::int64 HistoryRun::framesNow() const
{
    if (! live || segments.empty())
        return frames;
    const auto& last = segments.back();
    const auto written = last.peaks != nullptr ? last.peaks->framesKnown() : 0;
    return last.firstFrame + juce::jmax (last.frames, written);
}

int HistoryRun::segmentAt (juce::int64 frame) const
{
    if (frame < 0 || frame >= framesNow())
        return -1;
    // With segments starting at 0, 100 and 250, frame 100 finds the third, so the result is 1.
    const auto after = std::upper_bound (segments.begin(), segments.end(), frame,
                                         [] (juce::int64 f, const HistorySegment& s) { return f < s.firstFrame; });
    return (int) (after - segments.begin()) - 1;
}
} // namespace quillon
