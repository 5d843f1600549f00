#pragma once

#include "export/FrameSource.h"
#include "history/RunReader.h"

#include <memory>
#include <mutex>
#include <vector>

namespace quillon
{
// The frames of one run of the recording history, read from its segment files, as a clip is
// written from them. Nothing overwrites a file's frames, so a piece is read whole or not at all:
// a file that vanished or changed fails the read, and with it the clip. The clip writer reads
// on two threads: each read takes a reader of its own (one kept idle from an earlier read, or a
// new one), so the threads read and decode at once, and each reader keeps its file open.
class HistoryFrames : public FrameSource
{
public:
    explicit HistoryFrames (HistoryRun source) : run (std::move (source)) {}

    double sampleRate() const noexcept override { return run.sampleRate; }
    bool read (juce::int64 start, int frames, juce::AudioBuffer<float>& piece) override;
    bool overtaken (juce::int64) const noexcept override { return false; }

private:
    const HistoryRun run;
    std::mutex idleLock;
    std::vector<std::unique_ptr<RunReader>> idle; // readers no read holds now
};
} // namespace quillon
