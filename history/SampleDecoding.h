#pragma once

#include <juce_core/juce_core.h>

namespace quillon
{
// Interleaved little-endian WAV samples (16-, 24- or 32-bit integers, or 32-bit floats) of
// `sourceChannels` channels to `destChannels` float channels (beyond the source's: its last).
// Integers v of b bits become v / 2^(b-1), except that a positive value from half scale up is
// raised by one float step: the framework writer's rounding (the one the recorder and the clip
// writer pack with) then gives v back exactly, where v / 2^(b-1) itself would come back as v - 1.
void decodeFrames (const char* source, int numFrames, int sourceChannels, int bitsPerSample, bool isFloat,
                   float* const* dest, int destChannels) noexcept;
} // namespace quillon
