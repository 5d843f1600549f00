#pragma once

#include "history/Timeline.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <memory>

namespace quillon
{
// Reads the frames of one run of the history, across its segment files frame-exactly, as floats
// (full scale 1), for the preview and for a clip dragged out of the history. One reader per
// thread; it keeps the file it read last open between calls.
class RunReader
{
public:
    explicit RunReader (HistoryRun run);
    ~RunReader();

    const HistoryRun& getRun() const noexcept { return run; }

    // Frames [first, first + numFrames) of the run into dest's channels from destStart on (as many
    // channels as dest has; channels beyond the run's read as its last channel). False, with the
    // frames that could not be read cleared, when the range leaves the run or a file vanished,
    // shrank or changed since the scan: never a crash.
    bool read (juce::int64 first, int numFrames, juce::AudioBuffer<float>& dest, int destStart = 0);

private:
    struct OpenFile;
    bool readFromSegment (int segment, juce::int64 frameInSegment, int numFrames, juce::AudioBuffer<float>& dest,
                          int destStart);

    HistoryRun run;
    std::unique_ptr<OpenFile> open;
};
} // namespace quillon
