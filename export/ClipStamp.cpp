#include "export/ClipStamp.h"

#include "wav/SegmentStamp.h"

namespace quillon
{
juce::StringPairArray clipStamp (const TimelineMarks& marks, juce::int64 firstFrame, juce::int64 written, double sampleRate)
{
    const auto moment = marks.momentOf (firstFrame, sampleRate);
    const auto clockMs = moment ? moment->clockMs
                                : juce::Time::currentTimeMillis() - (juce::int64) ((double) (written - firstFrame) * 1000.0 / sampleRate);
    SegmentStamp stamp;
    stamp.runId = newRunId();
    stamp.firstFrame = juce::Time (clockMs);
    stamp.timeReference = moment && moment->timelineSample ? *moment->timelineSample
                                                           : framesSinceLocalMidnight (stamp.firstFrame, sampleRate);
    return stampMetadata (stamp);
}
} // namespace quillon
