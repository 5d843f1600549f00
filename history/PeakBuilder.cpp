#include "history/PeakBuilder.h"
#include "history/SegmentPeaks.h"

#include <cstring>
#include <limits>
#include <vector>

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
        channels == 2 ? intExtent<16, 2> (frames, n, 2, mins, maxs) : intExtent<16, 0> (frames, n, channels, mins, maxs);
    else if (segment.bitsPerSample == 24)
        channels == 2 ? intExtent<24, 2> (frames, n, 2, mins, maxs) : intExtent<24, 0> (frames, n, channels, mins, maxs);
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
