#include "history/PeakBuilder.h"
#include "history/SegmentPeaks.h"

#include <cstring>
#include <limits>
#include <vector>

#if defined(__GNUC__) && defined(__x86_64__)
#include <smmintrin.h>
#define QUILLON_EXTENT_SIMD 1
#endif

namespace quillon
{
namespace
{
// Bytes per read: large enough that the system calls cost nothing.
constexpr int bytesPerRead = 1 << 20;

// The sample at p in the top bits of a 32-bit integer. Reads four bytes from p: the buffer holds
// more bytes than the samples in it.
template <int bits>
inline juce::int32 topAligned (const char* p) noexcept
{
    juce::uint32 u;
    std::memcpy (&u, p, 4);
    return (juce::int32) (u << (32 - bits));
}

// Min and max of each channel of n interleaved frames, in full scale 1, straight from the file's
// integers (the decoded floats' extent, without decoding every sample). The integers are compared
// as the top bits of a 32-bit word, which keeps their order. `fixedChannels` > 0 makes the frame
// layout known to the compiler (the recorder's stereo files); 0 takes `channels`.
template <int bits, int fixedChannels>
void intExtent (const char* frames, int n, int channels, float* mins, float* maxs) noexcept
{
    constexpr int bytes = bits / 8;
    constexpr float scale = 1.0f / 2147483648.0f;
    const int numChannels = fixedChannels > 0 ? fixedChannels : channels;
    const int stride = numChannels * bytes;
    for (int c = 0; c < numChannels; c += 2)
    {
        const bool pair = c + 1 < numChannels;
        juce::int32 lo0 = std::numeric_limits<juce::int32>::max(), hi0 = std::numeric_limits<juce::int32>::min();
        juce::int32 lo1 = lo0, hi1 = hi0;
        const char* p = frames + c * bytes;
        for (int i = 0; i < n; ++i, p += stride)
        {
            const auto a = topAligned<bits> (p);
            const auto b = topAligned<bits> (p + bytes); // the next channel (or, for the last, unused)
            lo0 = a < lo0 ? a : lo0;
            hi0 = a > hi0 ? a : hi0;
            lo1 = b < lo1 ? b : lo1;
            hi1 = b > hi1 ? b : hi1;
        }
        mins[c] = (float) lo0 * scale;
        maxs[c] = (float) hi0 * scale;
        if (pair)
        {
            mins[c + 1] = (float) lo1 * scale;
            maxs[c + 1] = (float) hi1 * scale;
        }
    }
}

#if QUILLON_EXTENT_SIMD
// Stereo 16-bit frames, four at a time: the lanes alternate left and right, and each sample's
// top-aligned word is the sample shifted up, so the 16-bit extremes are the words' extremes.
int stereo16Extent (const char* frames, int n, juce::int32& lo0, juce::int32& hi0, juce::int32& lo1,
                    juce::int32& hi1) noexcept
{
    if (n < 4)
        return 0;
    __m128i lo = _mm_set1_epi16 (std::numeric_limits<juce::int16>::max());
    __m128i hi = _mm_set1_epi16 (std::numeric_limits<juce::int16>::min());
    int k = 0;
    for (; k + 4 <= n; k += 4, frames += 16)
    {
        const __m128i v = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (frames));
        lo = _mm_min_epi16 (lo, v);
        hi = _mm_max_epi16 (hi, v);
    }
    alignas (16) juce::int16 l[8], h[8];
    _mm_store_si128 (reinterpret_cast<__m128i*> (l), lo);
    _mm_store_si128 (reinterpret_cast<__m128i*> (h), hi);
    for (int i = 0; i < 8; i += 2)
    {
        lo0 = juce::jmin (lo0, (juce::int32) ((juce::uint32) (juce::uint16) l[i] << 16));
        hi0 = juce::jmax (hi0, (juce::int32) ((juce::uint32) (juce::uint16) h[i] << 16));
        lo1 = juce::jmin (lo1, (juce::int32) ((juce::uint32) (juce::uint16) l[i + 1] << 16));
        hi1 = juce::jmax (hi1, (juce::int32) ((juce::uint32) (juce::uint16) h[i + 1] << 16));
    }
    return k;
}

// Stereo 24-bit frames, four (24 bytes, read as bytes 0-15 and 8-23) at a time: each sample's
// three bytes moved to the top of a 32-bit lane, the left ones in lanes 0 and 1, the right ones
// in lanes 2 and 3: the top-aligned words themselves.
__attribute__ ((target ("sse4.1"))) int stereo24ExtentSse41 (const char* frames, int n, juce::int32& lo0,
                                                             juce::int32& hi0, juce::int32& lo1,
                                                             juce::int32& hi1) noexcept
{
    if (n < 4)
        return 0;
    const __m128i firstTwo = _mm_setr_epi8 (-1, 0, 1, 2, -1, 6, 7, 8, -1, 3, 4, 5, -1, 9, 10, 11);
    const __m128i lastTwo = _mm_setr_epi8 (-1, 4, 5, 6, -1, 10, 11, 12, -1, 7, 8, 9, -1, 13, 14, 15);
    __m128i lo = _mm_set1_epi32 (std::numeric_limits<juce::int32>::max());
    __m128i hi = _mm_set1_epi32 (std::numeric_limits<juce::int32>::min());
    int k = 0;
    for (; k + 4 <= n; k += 4, frames += 24)
    {
        const __m128i a = _mm_shuffle_epi8 (_mm_loadu_si128 (reinterpret_cast<const __m128i*> (frames)), firstTwo);
        const __m128i b = _mm_shuffle_epi8 (_mm_loadu_si128 (reinterpret_cast<const __m128i*> (frames + 8)), lastTwo);
        lo = _mm_min_epi32 (lo, _mm_min_epi32 (a, b));
        hi = _mm_max_epi32 (hi, _mm_max_epi32 (a, b));
    }
    alignas (16) juce::int32 l[4], h[4];
    _mm_store_si128 (reinterpret_cast<__m128i*> (l), lo);
    _mm_store_si128 (reinterpret_cast<__m128i*> (h), hi);
    lo0 = juce::jmin (lo0, juce::jmin (l[0], l[1]));
    hi0 = juce::jmax (hi0, juce::jmax (h[0], h[1]));
    lo1 = juce::jmin (lo1, juce::jmin (l[2], l[3]));
    hi1 = juce::jmax (hi1, juce::jmax (h[2], h[3]));
    return k;
}

int stereo24Extent (const char* frames, int n, juce::int32& lo0, juce::int32& hi0, juce::int32& lo1,
                    juce::int32& hi1) noexcept
{
    static const bool hasSse41 = __builtin_cpu_supports ("sse4.1");
    return hasSse41 ? stereo24ExtentSse41 (frames, n, lo0, hi0, lo1, hi1) : 0;
}
#endif

// The recorder's stereo files: as many frames as the processor takes a few at a time, the rest
// as intExtent does them.
template <int bits>
void stereoExtent (const char* frames, int n, float* mins, float* maxs) noexcept
{
    constexpr int bytes = bits / 8;
    constexpr float scale = 1.0f / 2147483648.0f;
    juce::int32 lo0 = std::numeric_limits<juce::int32>::max(), hi0 = std::numeric_limits<juce::int32>::min();
    juce::int32 lo1 = lo0, hi1 = hi0;
    int k = 0;
#if QUILLON_EXTENT_SIMD
    k = bits == 16 ? stereo16Extent (frames, n, lo0, hi0, lo1, hi1) : stereo24Extent (frames, n, lo0, hi0, lo1, hi1);
#endif
    for (const char* p = frames + k * 2 * bytes; k < n; ++k, p += 2 * bytes)
    {
        const auto a = topAligned<bits> (p);
        const auto b = topAligned<bits> (p + bytes);
        lo0 = a < lo0 ? a : lo0;
        hi0 = a > hi0 ? a : hi0;
        lo1 = b < lo1 ? b : lo1;
        hi1 = b > hi1 ? b : hi1;
    }
    mins[0] = (float) lo0 * scale;
    maxs[0] = (float) hi0 * scale;
    mins[1] = (float) lo1 * scale;
    maxs[1] = (float) hi1 * scale;
}

void floatExtent (const char* frames, int n, int channels, float* mins, float* maxs) noexcept
{
    for (int c = 0; c < channels; ++c)
    {
        float lo = std::numeric_limits<float>::max(), hi = std::numeric_limits<float>::lowest();
        const char* p = frames + c * 4;
        for (int i = 0; i < n; ++i, p += channels * 4)
        {
            float v;
            std::memcpy (&v, p, 4);
            // The comparisons pass a NaN by.
            lo = v < lo ? v : lo;
            hi = v > hi ? v : hi;
        }
        mins[c] = lo;
        maxs[c] = hi;
    }
}

void extentOf (const HistorySegment& segment, const char* frames, int n, int channels, float* mins, float* maxs)
{
    if (segment.isFloat)
        floatExtent (frames, n, channels, mins, maxs);
    else if (segment.bitsPerSample == 16)
        channels == 2 ? stereoExtent<16> (frames, n, mins, maxs) : intExtent<16, 0> (frames, n, channels, mins, maxs);
    else if (segment.bitsPerSample == 24)
        channels == 2 ? stereoExtent<24> (frames, n, mins, maxs) : intExtent<24, 0> (frames, n, channels, mins, maxs);
    else
        intExtent<32, 0> (frames, n, channels, mins, maxs);
}
} // namespace

bool buildPeaksFromFile (const HistorySegment& segment, int numChannels, SegmentPeaks& peaks,
                         const std::function<bool()>& shouldStop)
{
    juce::FileInputStream in (segment.file);
    const int frameBytes = numChannels * segment.bitsPerSample / 8;
    if (in.failedToOpen() || frameBytes <= 0 || numChannels > SegmentPeaks::maxChannels
        || ! in.setPosition (segment.dataOffset))
    {
        peaks.finish();
        return false;
    }

    const int framesPerRead = juce::jmax (1, bytesPerRead / frameBytes);
    std::vector<char> bytes ((size_t) framesPerRead * (size_t) frameBytes + 8);
    float mins[SegmentPeaks::maxChannels], maxs[SegmentPeaks::maxChannels];
    for (juce::int64 done = 0; done < segment.frames;)
    {
        if (shouldStop())
            return false;
        const int piece = (int) juce::jmin ((juce::int64) framesPerRead, segment.frames - done);
        const int got = in.read (bytes.data(), piece * frameBytes) / frameBytes;
        for (int k = 0; k < got;)
        {
            const int n = juce::jmin (got - k, peaks.framesToBucketEnd());
            extentOf (segment, bytes.data() + (size_t) k * (size_t) frameBytes, n, numChannels, mins, maxs);
            peaks.addExtent (mins, maxs, n);
            k += n;
        }
        done += got;
        if (got < piece)
        {
            peaks.finish();
            return false;
        }
    }
    peaks.finish();
    return true;
}
} // namespace quillon
