/*
 * Builds a clip's metadata from the clock time and, where known, the timeline position of its
 * first frame; both public functions end in stampOf(), which fills the stamp.
 */
#include "export/ClipStamp.h"

#include "wav/SegmentStamp.h"

namespace quillon
{
namespace
{
juce::StringPairArray stampOf (juce::int64 clockMs, std::optional<juce::int64> timelineSample, double sampleRate)
{
    SegmentStamp stamp;
    stamp.runId = newRunId();
    stamp.firstFrame = juce::Time (clockMs);
    // A moment can be found and still have no timeline position; the time reference then comes
    // from the clock time.
    stamp.timeReference = timelineSample ? *timelineSample : framesSinceLocalMidnight (stamp.firstFrame, sampleRate);
    return stampMetadata (stamp);
}
} // namespace

juce::StringPairArray clipStamp (const TimelineMarks& marks, juce::int64 firstFrame, juce::int64 written, double sampleRate)
{
    const auto moment = marks.momentOf (firstFrame, sampleRate);
    // With 96000 frames written at 48000 Hz, first frame 48000 lies 1000 ms before now.
    const auto clockMs = moment ? moment->clockMs
                                : juce::Time::currentTimeMillis() - (juce::int64) ((double) (written - firstFrame) * 1000.0 / sampleRate);
    return stampOf (clockMs, moment ? moment->timelineSample : std::nullopt, sampleRate);
}

juce::StringPairArray clockClipStamp (juce::int64 clockMs, double sampleRate)
{
    return stampOf (clockMs, std::nullopt, sampleRate);
}
} // namespace quillon
