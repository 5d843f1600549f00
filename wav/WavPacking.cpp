#include "wav/WavPacking.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstring>
#include <memory>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define QUILLON_PACK_SSE2 1
#if defined(__GNUC__) && defined(__x86_64__)
#include <immintrin.h>
#define QUILLON_PACK_AVX2 1
#endif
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

// Eight left and eight right samples, cut to 16 bits, as eight interleaved frames.
inline void put16x8 (__m128i left, __m128i right, char* d) noexcept
{
    _mm_storeu_si128 (reinterpret_cast<__m128i*> (d), _mm_unpacklo_epi16 (left, right));
    _mm_storeu_si128 (reinterpret_cast<__m128i*> (d + 16), _mm_unpackhi_epi16 (left, right));
}

inline __m128i top16 (__m128i first, __m128i second) noexcept
{
    return _mm_packs_epi32 (_mm_srai_epi32 (first, 16), _mm_srai_epi32 (second, 16));
}

// Four left and four right 32-bit integers, cut to 24 bits, as four frames (24 bytes) written as
// three 64-bit words.
inline void put24x4 (__m128i left, __m128i right, char* d) noexcept
{
    alignas (16) juce::uint32 s[8];
    _mm_store_si128 (reinterpret_cast<__m128i*> (s), _mm_unpacklo_epi32 (_mm_srli_epi32 (left, 8), _mm_srli_epi32 (right, 8)));
    _mm_store_si128 (reinterpret_cast<__m128i*> (s + 4), _mm_unpackhi_epi32 (_mm_srli_epi32 (left, 8), _mm_srli_epi32 (right, 8)));
    const juce::uint64 w[3] = {
        (juce::uint64) s[0] | (juce::uint64) s[1] << 24 | (juce::uint64) s[2] << 48,
        (juce::uint64) s[2] >> 16 | (juce::uint64) s[3] << 8 | (juce::uint64) s[4] << 32 | (juce::uint64) s[5] << 56,
        (juce::uint64) s[5] >> 8 | (juce::uint64) s[6] << 16 | (juce::uint64) s[7] << 40,
    };
    std::memcpy (d, w, 24);
}

// Eight frames at a time; returns how many frames it packed.
int pack16 (const float* l, const float* r, int n, char* d) noexcept
{
    int k = 0;
    for (; k + 8 <= n; k += 8, d += 32)
        put16x8 (top16 (toInt32x4 (_mm_loadu_ps (l + k)), toInt32x4 (_mm_loadu_ps (l + k + 4))),
                 top16 (toInt32x4 (_mm_loadu_ps (r + k)), toInt32x4 (_mm_loadu_ps (r + k + 4))), d);
    return k;
}

int pack24 (const float* l, const float* r, int n, char* d) noexcept
{
    int k = 0;
    for (; k + 4 <= n; k += 4, d += 24)
        put24x4 (toInt32x4 (_mm_loadu_ps (l + k)), toInt32x4 (_mm_loadu_ps (r + k)), d);
    return k;
}

#if QUILLON_PACK_AVX2
// The same conversions eight samples at a time, on processors that have AVX2. The same
// operations lane for lane (no fused multiply-add), so the same bits.
__attribute__ ((target ("avx2"))) inline void toInt32x8 (const float* source, __m128i& first, __m128i& second) noexcept
{
    const __m256 s = _mm256_loadu_ps (source);
    const __m256 clamped = _mm256_max_ps (_mm256_set1_ps (-1.0f), _mm256_min_ps (_mm256_set1_ps (1.0f), s));
    const __m256d scale = _mm256_set1_pd (fullScale), bias = _mm256_set1_pd (roundingBias);
    const __m256d low = _mm256_add_pd (_mm256_mul_pd (_mm256_cvtps_pd (_mm256_castps256_ps128 (clamped)), scale), bias);
    const __m256d high = _mm256_add_pd (_mm256_mul_pd (_mm256_cvtps_pd (_mm256_extractf128_ps (clamped, 1)), scale), bias);
    const __m256i lowHalves = _mm256_setr_epi32 (0, 2, 4, 6, 0, 2, 4, 6);
    first = _mm256_castsi256_si128 (_mm256_permutevar8x32_epi32 (_mm256_castpd_si256 (low), lowHalves));
    second = _mm256_castsi256_si128 (_mm256_permutevar8x32_epi32 (_mm256_castpd_si256 (high), lowHalves));
}

__attribute__ ((target ("avx2"))) int pack16Avx2 (const float* l, const float* r, int n, char* d) noexcept
{
    int k = 0;
    __m128i l0, l1, r0, r1;
    for (; k + 8 <= n; k += 8, d += 32)
    {
        toInt32x8 (l + k, l0, l1);
        toInt32x8 (r + k, r0, r1);
        put16x8 (top16 (l0, l1), top16 (r0, r1), d);
    }
    return k;
}

// Eight frames of 32-bit integers (left and right, four each in the first and second halves)
// cut to 24 bits: the top three bytes of each integer, interleaved, 48 bytes.
__attribute__ ((target ("avx2"))) inline void put24x8 (__m128i l0, __m128i l1, __m128i r0, __m128i r1, char* d) noexcept
{
    const __m128i top3 = _mm_setr_epi8 (1, 2, 3, 5, 6, 7, 9, 10, 11, 13, 14, 15, -1, -1, -1, -1);
    const __m128i a = _mm_shuffle_epi8 (_mm_unpacklo_epi32 (l0, r0), top3);
    const __m128i b = _mm_shuffle_epi8 (_mm_unpackhi_epi32 (l0, r0), top3);
    const __m128i c = _mm_shuffle_epi8 (_mm_unpacklo_epi32 (l1, r1), top3);
    const __m128i e = _mm_shuffle_epi8 (_mm_unpackhi_epi32 (l1, r1), top3);
    // Each store's last four bytes are overwritten by the next; the last one writes 12 bytes.
    _mm_storeu_si128 (reinterpret_cast<__m128i*> (d), a);
    _mm_storeu_si128 (reinterpret_cast<__m128i*> (d + 12), b);
    _mm_storeu_si128 (reinterpret_cast<__m128i*> (d + 24), c);
    _mm_storel_epi64 (reinterpret_cast<__m128i*> (d + 36), e);
    const int lastFour = _mm_cvtsi128_si32 (_mm_srli_si128 (e, 8));
    std::memcpy (d + 44, &lastFour, 4);
}

__attribute__ ((target ("avx2"))) int pack24Avx2 (const float* l, const float* r, int n, char* d) noexcept
{
    int k = 0;
    __m128i l0, l1, r0, r1;
    for (; k + 8 <= n; k += 8, d += 48)
    {
        toInt32x8 (l + k, l0, l1);
        toInt32x8 (r + k, r0, r1);
        put24x8 (l0, l1, r0, r1, d);
    }
    return k;
}

bool hasAvx2() noexcept
{
    static const bool has = __builtin_cpu_supports ("avx2");
    return has;
}

int pack16Best (const float* l, const float* r, int n, char* d) noexcept
{
    const int k = hasAvx2() ? pack16Avx2 (l, r, n, d) : 0;
    return k + pack16 (l + k, r + k, n - k, d + k * 4);
}

int pack24Best (const float* l, const float* r, int n, char* d) noexcept
{
    const int k = hasAvx2() ? pack24Avx2 (l, r, n, d) : 0;
    return k + pack24 (l + k, r + k, n - k, d + k * 6);
}
#else
int pack16Best (const float* l, const float* r, int n, char* d) noexcept { return pack16 (l, r, n, d); }
int pack24Best (const float* l, const float* r, int n, char* d) noexcept { return pack24 (l, r, n, d); }
#endif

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
int pack16Best (const float*, const float*, int, char*) noexcept { return 0; }
int pack24Best (const float*, const float*, int, char*) noexcept { return 0; }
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
} // namespace

bool packsBitDepth (int bitDepth) noexcept { return bitDepth == 16 || bitDepth == 24 || bitDepth == 32; }

juce::MemoryBlock stereoWavHeader (double sampleRate, int bitDepth, juce::int64 frames,
                                   const juce::StringPairArray& metadata)
{
    // The writer's own header for no frames: its chunks, in its order, with its padding.
    juce::MemoryBlock header;
    {
        std::unique_ptr<juce::AudioFormatWriter> writer (
            juce::WavAudioFormat().createWriterFor (new juce::MemoryOutputStream (header, false), sampleRate,
                                                    juce::AudioChannelSet::stereo(), bitDepth, metadata, 0));
        if (writer == nullptr)
            return {};
    }
    const auto size = header.getSize();
    const auto* bytes = static_cast<const char*> (header.getData());
    if (size < 12 || std::memcmp (bytes, "RIFF", 4) != 0 || std::memcmp (bytes + size - 8, "data", 4) != 0)
        return {};
    stateStereoWavFrames (header, bitDepth, frames);
    return header;
}

void stateStereoWavFrames (juce::MemoryBlock& header, int bitDepth, juce::int64 frames) noexcept
{
    // A whole frame is an even number of bytes: no padding.
    const auto size = header.getSize();
    auto* bytes = static_cast<char*> (header.getData());
    const auto dataBytes = (juce::uint64) frames * (juce::uint64) bytesPerStereoFrame (bitDepth);
    char* riffSize = bytes + 4;
    putLittleEndian (riffSize, (juce::uint32) (size - 8 + dataBytes), 4);
    char* dataSize = bytes + size - 4;
    putLittleEndian (dataSize, (juce::uint32) dataBytes, 4);
}

void packStereo (const float* left, const float* right, int n, int bitDepth, char* dest) noexcept
{
    switch (bitDepth)
    {
        case 16:
            packWith (left, right, n, 2, dest, pack16Best, [] (char* d, float s) { put16 (d, toInt32 (s)); });
            break;
        case 24:
            packWith (left, right, n, 3, dest, pack24Best, [] (char* d, float s) { put24 (d, toInt32 (s)); });
            break;
        case 32:
            packWith (left, right, n, 4, dest, packFloat, putFloat);
            break;
        default:
            break;
    }
}
} // namespace quillon
