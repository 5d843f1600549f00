#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace quillon
{
// What the history needs of a WAV file's header, found by walking its RIFF chunks (so any chunk
// order and unknown chunks are fine) without trusting the sizes a half-written file states.
struct WavLayout
{
    int numChannels = 0;
    double sampleRate = 0.0;
    int bitsPerSample = 0; // 16, 24 or 32 (integer), or 32 (float)
    bool isFloat = false;
    juce::int64 dataOffset = 0;
    // Whole frames actually on disk: the data chunk's stated size where the file agrees with it,
    // else what lies between the data chunk's start and the end of the file (a header not yet
    // brought up to date, or a file cut short).
    juce::int64 frames = 0;

    // The broadcast-wave chunk, when there is one.
    bool hasBext = false;
    juce::String originator, originatorReference, originationDate, originationTime;
    juce::int64 timeReference = 0;

    int frameBytes() const noexcept { return numChannels * bitsPerSample / 8; }
};

// The layout of `file` as it is now, or nothing when it is not a PCM (16/24/32-bit) or 32-bit
// float WAV file of 1 to 64 channels with a data chunk. Only reads.
std::optional<WavLayout> readWavLayout (const juce::File& file);
} // namespace quillon
