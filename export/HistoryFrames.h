#pragma once

#include "export/FrameSource.h"
#include "history/RunReader.h"

#include <mutex>

namespace quillon
{
// The frames of one run of the recording history, read from its segment files, as a clip is
// written from them. Nothing overwrites a file's frames, so a piece is read whole or not at all:
// a file that vanished or changed fails the read, and with it the clip. The clip writer reads
// on two threads; the one reader, which keeps its file open between reads, takes them in turn.
class HistoryFrames : public FrameSource
{
public:
    explicit HistoryFrames (HistoryRun run) : reader (std::move (run)) {}

    double sampleRate() const noexcept override { return reader.getRun().sampleRate; }
    bool read (juce::int64 start, int frames, juce::AudioBuffer<float>& piece) override;
    bool overtaken (juce::int64) const noexcept override { return false; }

private:
    std::mutex readerLock;
    RunReader reader;
};
} // namespace quillon
