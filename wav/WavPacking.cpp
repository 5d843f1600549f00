#include "wav/WavPacking.h"

#include <cstring>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define QUILLON_PACK_SSE2 1
#endif

namespace quillon
{
namespace
{
constexpr double fullScale = 2147483647.0;
// Added to a double below 2^31 in magnitude, it leaves the value rounded to an integer in the low
// 32 bits of the mantissa: the framework's roundToInt.
constexpr double roundingBias = 6755399441055744.0;

// Full scale clamps to the 32-bit range's ends. -1 gives -(2^31 - 1) where the writer gives -2^31;
// both cut to the same top 16 and 24 bits. The comparisons let a NaN through unchanged.
inline float clampToFullScale (float s) noexcept
{
    const float upper = 1.0f < s ? 1.0f : s;
    return -1.0f > upper ? -1.0f : upper;
}

inline juce::int32 toInt32 (float s) noexcept
{
    const double biased = (double) clampToFullScale (s) * fullScale + roundingBias;
    juce::uint64 bits;
    std::memcpy (&bits, &biased, sizeof (bits));
    return (juce::int32) (juce::uint32) bits;
}

inline void put16 (char* d, juce::int32 v) noexcept
{
    const auto u = (juce::uint32) v;
    d[0] = (char) (u >> 16);
    d[1] = (char) (u >> 24);
}

inline void put24 (char* d, juce::int32 v) noexcept
{
    const auto u = (juce::uint32) v;
    d[0] = (char) (u >> 8);
    d[1] = (char) (u >> 16);
    d[2] = (char) (u >> 24);
}

inline void putFloat (char* d, float v) noexcept { std::memcpy (d, &v, 4); }

#if QUILLON_PACK_SSE2
// Four samples to their 32-bit integers, exactly as toInt32 does one (min and max return their
// second operand when either is a NaN, so the NaN passes the clamp).
inline __m128i toInt32x4 (__m128 s) noexcept
{
    const __m128 clamped = _mm_max_ps (_mm_set1_ps (-1.0f), _mm_min_ps (_mm_set1_ps (1.0f), s));
    const __m128d scale = _mm_set1_pd (fullScale), bias = _mm_set1_pd (roundingBias);
    const __m128d low = _mm_add_pd (_mm_mul_pd (_mm_cvtps_pd (clamped), scale), bias);
    const __m128d high = _mm_add_pd (_mm_mul_pd (_mm_cvtps_pd (_mm_movehl_ps (clamped, clamped)), scale), bias);
    const __m128i a = _mm_shuffle_epi32 (_mm_castpd_si128 (low), _MM_SHUFFLE (2, 0, 2, 0));
    const __m128i b = _mm_shuffle_epi32 (_mm_castpd_si128 (high), _MM_SHUFFLE (2, 0, 2, 0));
    return _mm_unpacklo_epi64 (a, b);
}

// Eight frames at a time; returns how many frames it packed.
int pack16 (const float* l, const float* r, int n, char* d) noexcept
{
    int k = 0;
    for (; k + 8 <= n; k += 8, d += 32)
    {
        const __m128i left = _mm_packs_epi32 (_mm_srai_epi32 (toInt32x4 (_mm_loadu_ps (l + k)), 16),
                                              _mm_srai_epi32 (toInt32x4 (_mm_loadu_ps (l + k + 4)), 16));
        const __m128i right = _mm_packs_epi32 (_mm_srai_epi32 (toInt32x4 (_mm_loadu_ps (r + k)), 16),
                                               _mm_srai_epi32 (toInt32x4 (_mm_loadu_ps (r + k + 4)), 16));
        _mm_storeu_si128 (reinterpret_cast<__m128i*> (d), _mm_unpacklo_epi16 (left, right));
        _mm_storeu_si128 (reinterpret_cast<__m128i*> (d + 16), _mm_unpackhi_epi16 (left, right));
    }
    return k;
}

// Four frames (eight 24-bit samples, 24 bytes) as three 64-bit words.
int pack24 (const float* l, const float* r, int n, char* d) noexcept
{
    int k = 0;
    alignas (16) juce::uint32 s[8];
    for (; k + 4 <= n; k += 4, d += 24)
    {
        const __m128i left = _mm_srli_epi32 (toInt32x4 (_mm_loadu_ps (l + k)), 8);
        const __m128i right = _mm_srli_epi32 (toInt32x4 (_mm_loadu_ps (r + k)), 8);
        _mm_store_si128 (reinterpret_cast<__m128i*> (s), _mm_unpacklo_epi32 (left, right));
        _mm_store_si128 (reinterpret_cast<__m128i*> (s + 4), _mm_unpackhi_epi32 (left, right));
        const juce::uint64 w[3] = {
            (juce::uint64) s[0] | (juce::uint64) s[1] << 24 | (juce::uint64) s[2] << 48,
            (juce::uint64) s[2] >> 16 | (juce::uint64) s[3] << 8 | (juce::uint64) s[4] << 32 | (juce::uint64) s[5] << 56,
            (juce::uint64) s[5] >> 8 | (juce::uint64) s[6] << 16 | (juce::uint64) s[7] << 40,
        };
        std::memcpy (d, w, 24);
    }
    return k;
}

int packFloat (const float* l, const float* r, int n, char* d) noexcept
{
    int k = 0;
    for (; k + 4 <= n; k += 4, d += 32)
    {
        const __m128 left = _mm_loadu_ps (l + k), right = _mm_loadu_ps (r + k);
        _mm_storeu_ps (reinterpret_cast<float*> (d), _mm_unpacklo_ps (left, right));
        _mm_storeu_ps (reinterpret_cast<float*> (d + 16), _mm_unpackhi_ps (left, right));
    }
    return k;
}
#else
int pack16 (const float*, const float*, int, char*) noexcept { return 0; }
int pack24 (const float*, const float*, int, char*) noexcept { return 0; }
int packFloat (const float*, const float*, int, char*) noexcept { return 0; }
#endif

template <typename Bulk, typename Put>
void packWith (const float* l, const float* r, int n, int bytesPerSample, char* d, Bulk bulk, Put put) noexcept
{
    // The bulk of the frames in vector steps, the rest one sample at a time.
    int k = bulk (l, r, n, d);
    for (d += k * 2 * bytesPerSample; k < n; ++k, d += 2 * bytesPerSample)
    {
        put (d, l[k]);
        put (d + bytesPerSample, r[k]);
    }
}

void putLittleEndian (char*& d, juce::uint32 v, int bytes) noexcept
{
    for (int i = 0; i < bytes; ++i)
        *d++ = (char) (v >> (8 * i));
}

void putTag (char*& d, const char* tag) noexcept
{
    std::memcpy (d, tag, 4);
    d += 4;
}
} // namespace

bool packsBitDepth (int bitDepth) noexcept { return bitDepth == 16 || bitDepth == 24 || bitDepth == 32; }

std::array<char, wavHeaderBytes> stereoWavHeader (double sampleRate, int bitDepth, juce::int64 frames) noexcept
{
    const int frameBytes = bytesPerStereoFrame (bitDepth);
    const auto dataBytes = (juce::uint64) frames * (juce::uint64) frameBytes;
    // The writer counts a 40-byte format chunk and a 36-byte ds64 chunk here, and pads the header
    // with a JUNK chunk to the size a 64-bit header would take.
    auto riffBytes = 4 + 8 + 40 + 8 + dataBytes + (dataBytes & 1) + 8 + 28;
    riffBytes += riffBytes & 1;

    std::array<char, wavHeaderBytes> header {};
    char* d = header.data();
    putTag (d, "RIFF");
    putLittleEndian (d, (juce::uint32) riffBytes, 4);
    putTag (d, "WAVE");
    putTag (d, "JUNK");
    putLittleEndian (d, 52, 4);
    d += 52;
    putTag (d, "fmt ");
    putLittleEndian (d, 16, 4);
    putLittleEndian (d, bitDepth < 32 ? 1 : 3, 2); // integer PCM or IEEE float
    putLittleEndian (d, 2, 2);
    putLittleEndian (d, (juce::uint32) (int) sampleRate, 4);
    putLittleEndian (d, (juce::uint32) (int) ((double) frameBytes * sampleRate), 4);
    putLittleEndian (d, (juce::uint32) frameBytes, 2);
    putLittleEndian (d, (juce::uint32) bitDepth, 2);
    putTag (d, "data");
    putLittleEndian (d, (juce::uint32) dataBytes, 4);
    return header;
}

void toFullScaleInts (const float* source, juce::int32* dest, int n) noexcept
{
    int k = 0;
#if QUILLON_PACK_SSE2
    for (; k + 4 <= n; k += 4)
        _mm_storeu_si128 (reinterpret_cast<__m128i*> (dest + k), toInt32x4 (_mm_loadu_ps (source + k)));
#endif
    for (; k < n; ++k)
        dest[k] = toInt32 (source[k]);
}

void packStereo (const float* left, const float* right, int n, int bitDepth, char* dest) noexcept
{
    switch (bitDepth)
    {
        case 16:
            packWith (left, right, n, 2, dest, pack16, [] (char* d, float s) { put16 (d, toInt32 (s)); });
            break;
        case 24:
            packWith (left, right, n, 3, dest, pack24, [] (char* d, float s) { put24 (d, toInt32 (s)); });
            break;
        case 32:
            packWith (left, right, n, 4, dest, packFloat, putFloat);
            break;
        default:
            break;
    }
}
} // namespace quillon
