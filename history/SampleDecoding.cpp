#include "history/SampleDecoding.h"

#include <cstring>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define QUILLON_DECODE_SSE2 1
#if defined(__GNUC__) && defined(__x86_64__)
#include <tmmintrin.h>
#define QUILLON_DECODE_SSSE3 1
#endif
#endif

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

#if QUILLON_DECODE_SSE2
// Four integers of `bits` bits to floats exactly as toFloat does each: the conversion is exact
// (under 2^24 in magnitude) and the scale a power of two; the raise adds one to the bit pattern
// where the integer is at least half scale.
template <int bits>
inline __m128 toFloatx4 (__m128i v) noexcept
{
    const __m128 f = _mm_mul_ps (_mm_cvtepi32_ps (v), _mm_set1_ps (1.0f / (float) (1LL << (bits - 1))));
    const __m128i halfScaleUp = _mm_cmpgt_epi32 (v, _mm_set1_epi32 ((1 << (bits - 2)) - 1)); // -1 there
    return _mm_castsi128_ps (_mm_sub_epi32 (_mm_castps_si128 (f), halfScaleUp));
}

// Stereo 16-bit frames, four at a time; returns how many frames it decoded.
int decodeStereo16 (const char* source, int numFrames, float* left, float* right) noexcept
{
    int k = 0;
    for (; k + 4 <= numFrames; k += 4, source += 16)
    {
        const __m128i v = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (source));
        _mm_storeu_ps (left + k, toFloatx4<16> (_mm_srai_epi32 (_mm_slli_epi32 (v, 16), 16)));
        _mm_storeu_ps (right + k, toFloatx4<16> (_mm_srai_epi32 (v, 16)));
    }
    return k;
}

// Stereo 32-bit float frames split into the channels, four at a time, bit for bit.
int decodeStereoFloat (const char* source, int numFrames, float* left, float* right) noexcept
{
    int k = 0;
    for (; k + 4 <= numFrames; k += 4, source += 32)
    {
        const __m128 a = _mm_castsi128_ps (_mm_loadu_si128 (reinterpret_cast<const __m128i*> (source)));
        const __m128 b = _mm_castsi128_ps (_mm_loadu_si128 (reinterpret_cast<const __m128i*> (source + 16)));
        _mm_storeu_ps (left + k, _mm_shuffle_ps (a, b, _MM_SHUFFLE (2, 0, 2, 0)));
        _mm_storeu_ps (right + k, _mm_shuffle_ps (a, b, _MM_SHUFFLE (3, 1, 3, 1)));
    }
    return k;
}
#else
int decodeStereo16 (const char*, int, float*, float*) noexcept { return 0; }
int decodeStereoFloat (const char*, int, float*, float*) noexcept { return 0; }
#endif

#if QUILLON_DECODE_SSSE3
// Stereo 24-bit frames, four (24 bytes, read as bytes 0-15 and 8-23) at a time: each sample's
// three bytes moved to the top of a 32-bit lane, left ones first, then shifted down with its sign.
__attribute__ ((target ("ssse3"))) int decodeStereo24Ssse3 (const char* source, int numFrames, float* left,
                                                            float* right) noexcept
{
    const __m128i firstTwo = _mm_setr_epi8 (-1, 0, 1, 2, -1, 6, 7, 8, -1, 3, 4, 5, -1, 9, 10, 11);
    const __m128i lastTwo = _mm_setr_epi8 (-1, 4, 5, 6, -1, 10, 11, 12, -1, 7, 8, 9, -1, 13, 14, 15);
    int k = 0;
    for (; k + 4 <= numFrames; k += 4, source += 24)
    {
        const __m128i a = _mm_srai_epi32 (
            _mm_shuffle_epi8 (_mm_loadu_si128 (reinterpret_cast<const __m128i*> (source)), firstTwo), 8);
        const __m128i b = _mm_srai_epi32 (
            _mm_shuffle_epi8 (_mm_loadu_si128 (reinterpret_cast<const __m128i*> (source + 8)), lastTwo), 8);
        _mm_storeu_ps (left + k, toFloatx4<24> (_mm_unpacklo_epi64 (a, b)));
        _mm_storeu_ps (right + k, toFloatx4<24> (_mm_unpackhi_epi64 (a, b)));
    }
    return k;
}

int decodeStereo24 (const char* source, int numFrames, float* left, float* right) noexcept
{
    static const bool hasSsse3 = __builtin_cpu_supports ("ssse3");
    return hasSsse3 ? decodeStereo24Ssse3 (source, numFrames, left, right) : 0;
}
#else
int decodeStereo24 (const char*, int, float*, float*) noexcept { return 0; }
#endif

// The common case, stereo to stereo, a few frames at a time where the processor allows; returns
// how many frames it decoded (the rest go the general way).
int decodeStereo (const char* source, int numFrames, int bitsPerSample, bool isFloat, float* left, float* right) noexcept
{
    if (isFloat)
        return decodeStereoFloat (source, numFrames, left, right);
    if (bitsPerSample == 16)
        return decodeStereo16 (source, numFrames, left, right);
    if (bitsPerSample == 24)
        return decodeStereo24 (source, numFrames, left, right);
    return 0;
}
} // namespace

void decodeFrames (const char* source, int numFrames, int sourceChannels, int bitsPerSample, bool isFloat,
                   float* const* dest, int destChannels) noexcept
{
    if (numFrames <= 0 || sourceChannels <= 0)
        return;
    if (sourceChannels == 2 && destChannels == 2)
    {
        const int done = decodeStereo (source, numFrames, bitsPerSample, isFloat, dest[0], dest[1]);
        if (done > 0)
        {
            float* const rest[] = { dest[0] + done, dest[1] + done };
            decodeFrames (source + (size_t) done * (size_t) (bitsPerSample / 4), numFrames - done, 2, bitsPerSample,
                          isFloat, rest, 2);
            return;
        }
    }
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
