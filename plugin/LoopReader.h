#pragma once

#include "export/FrameSource.h"
#include "plugin/LoopAccess.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace quillon
{
class QuillonProcessor;
// Reads a long stretch of the capture loop a piece at a time, so an export never needs a second
// loop-sized buffer, and holds the storage lock only while it copies one piece. The audio thread
// goes on overwriting the oldest frames meanwhile; pieces are read oldest first, far faster than
// real time, so only the first piece of a stretch that reaches the oldest frames can lose some.
class LoopReader : public FrameSource
{
public:
    // Takes a snapshot of the loop as it is now.
    explicit LoopReader (QuillonProcessor& processor);

    // The loop when the reader was made.
    const LoopSnapshot& snapshot() const noexcept { return taken; }
    juce::int64 writePosition() const noexcept { return taken.written; }
    AbsoluteRange heldPart (AbsoluteRange range) const noexcept { return taken.heldPart (range); }
    double sampleRate() const noexcept override { return taken.rate; }

    // Copies what the loop still holds of the absolute frames [start, start + frames) into piece
    // (2 channels): the piece always ends at start + frames, and comes short when the record line
    // has overwritten its oldest frames. False when none is left or the loop has been rebuilt.
    bool read (juce::int64 start, int frames, juce::AudioBuffer<float>& piece) override;

    // True when the record line has come so close to `start` that the frames from there on may
    // have been overwritten while they were copied: within the largest block the audio thread
    // may be in the middle of writing. A read that fell behind (a reader on a thread that was
    // kept waiting) learns so here, since its copy holds newer audio then.
    bool overtaken (juce::int64 start) const noexcept override;

    // The largest audio block allowed for in overtaken.
    static constexpr int recordLineHeadroom = 8192;

private:
    QuillonProcessor& processor;
    const LoopSnapshot taken;
};
} // namespace quillon
