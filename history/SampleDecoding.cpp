#include "history/SampleDecoding.h"

#include <cstring>

namespace quillon
{
namespace
{
template <int bits>
inline float toFloat (juce::int32 v) noexcept
{
    constexpr float scale = 1.0f / (float) (1LL << (bits - 1));
    const float f = (float) v * scale;
    // One float step up: the next bit pattern, for a positive float.
    juce::uint32 pattern;
    std::memcpy (&pattern, &f, 4);
    pattern += v >= (juce::int32) (1LL << (bits - 2)) ? 1u : 0u;
    float raised;
    std::memcpy (&raised, &pattern, 4);
    return raised;
}

template <int bits>
inline juce::int32 sampleAt (const char* p) noexcept
{
    const auto* u = reinterpret_cast<const juce::uint8*> (p);
    if constexpr (bits == 16)
        return (juce::int16) (u[0] | (u[1] << 8));
    else if constexpr (bits == 24)
        return (juce::int32) ((juce::uint32) u[0] << 8 | (juce::uint32) u[1] << 16 | (juce::uint32) u[2] << 24) >> 8;
    else
        return (juce::int32) ((juce::uint32) u[0] | (juce::uint32) u[1] << 8 | (juce::uint32) u[2] << 16
                              | (juce::uint32) u[3] << 24);
}

template <int bits>
void decodeInts (const char* source, int numFrames, int sourceChannels, float* const* dest, int destChannels) noexcept
{
    constexpr int bytes = bits / 8;
    const int frameBytes = bytes * sourceChannels;
    for (int c = 0; c < destChannels; ++c)
    {
        const char* p = source + bytes * juce::jmin (c, sourceChannels - 1);
        float* out = dest[c];
        for (int i = 0; i < numFrames; ++i, p += frameBytes)
            out[i] = toFloat<bits> (sampleAt<bits> (p));
    }
}
} // namespace

void decodeFrames (const char* source, int numFrames, int sourceChannels, int bitsPerSample, bool isFloat,
                   float* const* dest, int destChannels) noexcept
{
    if (numFrames <= 0 || sourceChannels <= 0)
        return;
    if (isFloat)
    {
        const int frameBytes = 4 * sourceChannels;
        for (int c = 0; c < destChannels; ++c)
        {
            const char* p = source + 4 * juce::jmin (c, sourceChannels - 1);
            for (int i = 0; i < numFrames; ++i, p += frameBytes)
                std::memcpy (dest[c] + i, p, 4);
        }
    }
    else if (bitsPerSample == 16)
        decodeInts<16> (source, numFrames, sourceChannels, dest, destChannels);
    else if (bitsPerSample == 24)
        decodeInts<24> (source, numFrames, sourceChannels, dest, destChannels);
    else if (bitsPerSample == 32)
        decodeInts<32> (source, numFrames, sourceChannels, dest, destChannels);
}
} // namespace quillon
