#pragma once

#include <juce_core/juce_core.h>

namespace quillon
{
// Told by the disk thread what goes into the segment files while it goes there, so that a
// watcher (the recording history's overview) never has to read the files back. Every call comes
// from the disk thread, in order: one segmentOpened, the frames written into that file, one
// segmentClosed. The calls must be cheap: they hold up the queue.
class SegmentObserver
{
public:
    virtual ~SegmentObserver() = default;

    // A new segment file was started (its header is on disk, no frames yet). Stereo.
    virtual void segmentOpened (const juce::File& file, double sampleRate) = 0;
    // Frames handed to the open file, in order. On the way they wait in the recorder's buffers,
    // which reach the system by the file's next header update (about every half second) or its
    // close; frames a failed write lost are not in the file.
    virtual void segmentFrames (const float* left, const float* right, int numFrames) = 0;
    // The open file was finished (or repaired after a failed write, or deleted for holding no
    // frames): what is on disk now is final.
    virtual void segmentClosed (const juce::File& file) = 0;
};
} // namespace quillon
