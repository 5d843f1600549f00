#pragma once

#include <juce_core/juce_core.h>

namespace quillon
{
// The stereo WAV layout the framework's WavAudioFormat writer produces, written directly: the
// export packs a clip a whole piece at a time, and the recorder each piece of a segment, instead
// of going through the writer's per-sample conversions. Byte for byte what that writer would write.

// True for the bit depths packed here: 16 and 24 (integer PCM) and 32 (IEEE float).
bool packsBitDepth (int bitDepth) noexcept;

// Bytes of one stereo frame.
inline int bytesPerStereoFrame (int bitDepth) noexcept { return bitDepth / 8 * 2; }

// The framework writer's header for `frames` stereo frames with the metadata given (104 bytes
// without metadata): its own header, with the sizes it would state. Its RIFF and data sizes are
// 32-bit: only for data under 4 GiB (beyond that the writer switches to a different header).
// Empty when the writer refuses the format.
juce::MemoryBlock stereoWavHeader (double sampleRate, int bitDepth, juce::int64 frames,
                                   const juce::StringPairArray& metadata = {});

// Makes a header from stereoWavHeader state `frames` stereo frames instead (its RIFF and data
// sizes), as the writer's own rewrite of its header would. Data under 4 GiB only, like above.
void stateStereoWavFrames (juce::MemoryBlock& header, int bitDepth, juce::int64 frames) noexcept;

// Interleaves n frames of left and right into dest as little-endian samples of bitDepth bits.
// Integers follow the framework writer's rule: the sample scaled to the 32-bit range in double
// precision, rounded to nearest even, clipped at full scale, then cut to the top 16 or 24 bits;
// a NaN gives the same bits the writer's rounding gives it. Floats are copied bit for bit.
void packStereo (const float* left, const float* right, int n, int bitDepth, char* dest) noexcept;
} // namespace quillon
