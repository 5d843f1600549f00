#pragma once

#include "history/Timeline.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <memory>

namespace quillon
{
class QuillonProcessor;

// An Alt preview of the recording history: a thread of its own reads frames of one run from its
// files, at the processor's rate, into the processor's streamedPreview, which the audio thread
// mixes. Destroying it stops the thread and ends the preview.
class HistoryPreview : private juce::Thread
{
public:
    // Message thread. Plays the run's frames [first, end) from now on; the run and the processor
    // both have a positive rate.
    HistoryPreview (QuillonProcessor& processor, HistoryRun run, juce::int64 first, juce::int64 end);
    ~HistoryPreview() override;

    // Any thread. The audio thread is still playing it.
    bool isPlaying() const noexcept;
    // Any thread. The frame of the run being heard now (roughly: one block late or early).
    juce::int64 framePlaying() const noexcept;
    // Any thread. A file of the run could not be read (removed or changed): what was read before
    // plays out, then the preview stops.
    bool failed() const noexcept { return readFailed.load(); }

    const HistoryRun& getRun() const noexcept { return source; }

private:
    void run() override;

    QuillonProcessor& processor;
    const HistoryRun source;
    const juce::int64 first, end;
    const double ratio; // frames of the run per frame played
    std::atomic<bool> readFailed { false };
};
} // namespace quillon
