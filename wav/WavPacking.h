#pragma once

#include <juce_core/juce_core.h>

#include <array>

namespace quillon
{
// The stereo WAV layout the framework's WavAudioFormat writer produces without metadata, written
// directly: the export packs a clip a whole piece at a time, and the recorder hands its writer
// integers converted here, instead of going through the writer's per-sample conversions. Byte for
// byte what that writer would write.

// True for the bit depths packed here: 16 and 24 (integer PCM) and 32 (IEEE float).
bool packsBitDepth (int bitDepth) noexcept;

// Bytes of one stereo frame.
inline int bytesPerStereoFrame (int bitDepth) noexcept { return bitDepth / 8 * 2; }

// The framework writer's header for `frames` stereo frames. Its RIFF and data sizes are 32-bit:
// only for data under 4 GiB (beyond that the writer switches to a different header).
constexpr int wavHeaderBytes = 104;
std::array<char, wavHeaderBytes> stereoWavHeader (double sampleRate, int bitDepth, juce::int64 frames) noexcept;

// Interleaves n frames of left and right into dest as little-endian samples of bitDepth bits.
// Integers follow the framework writer's rule: the sample scaled to the 32-bit range in double
// precision, rounded to nearest even, clipped at full scale, then cut to the top 16 or 24 bits;
// a NaN gives the same bits the writer's rounding gives it. Floats are copied bit for bit.
void packStereo (const float* left, const float* right, int n, int bitDepth, char* dest) noexcept;

// The 32-bit integers the framework's writer makes of n samples before it cuts them to 16 or 24
// bits, by the same rule (full scale gives -(2^31 - 1) where the writer gives -2^31: the same top
// bits). For a writer's integer input, AudioFormatWriter::write.
void toFullScaleInts (const float* source, juce::int32* dest, int n) noexcept;
} // namespace quillon
