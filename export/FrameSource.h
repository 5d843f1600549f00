#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace quillon
{
// Stereo frames by absolute position, read a piece at a time: what a clip is written from (the
// capture loop, or audio kept elsewhere). The clip writer and the silence trim read only through
// this.
class FrameSource
{
public:
    virtual ~FrameSource() = default;

    // The rate of the frames, in Hz: the clip file's rate.
    virtual double sampleRate() const noexcept = 0;

    // Copies what the source still holds of the frames [start, start + frames) into piece
    // (2 channels): the piece always ends at start + frames, and comes short only when the
    // source has lost its oldest frames meanwhile. False when none is left or the source can no
    // longer be read.
    virtual bool read (juce::int64 start, int frames, juce::AudioBuffer<float>& piece) = 0;

    // True when the frames from `start` on may have been replaced while they were copied: a
    // copy of them then holds newer audio.
    virtual bool overtaken (juce::int64 start) const noexcept = 0;

    // Frames per read of the writer and the trim.
    static constexpr int pieceFrames = 65536;
};
} // namespace quillon
