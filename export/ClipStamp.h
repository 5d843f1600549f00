#pragma once

#include "plugin/TimelineMarks.h"

namespace quillon
{
// The stamp of a clip whose first frame is absolute frame `firstFrame` of a loop at `sampleRate`
// that has captured `written` frames (SegmentStamp.h): a run id of its own, the clock time of that
// frame, and as its time reference the host's timeline position of that frame where the transport
// was playing, else the frames since local midnight of the clock time. Where no mark is held for
// the frame any more, the clock time is counted back from now.
juce::StringPairArray clipStamp (const TimelineMarks& marks, juce::int64 firstFrame, juce::int64 written, double sampleRate);

// The stamp of a clip whose first frame was heard at clockMs (ms since 1970, UTC), with no host
// timeline to place it on, such as a clip of the recording history: the clock time alone.
juce::StringPairArray clockClipStamp (juce::int64 clockMs, double sampleRate);
} // namespace quillon
