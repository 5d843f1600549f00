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

// The sample at p as a signed integer of `bits` bits. Reads four bytes from p: the buffer holds
// three more bytes than the samples in it.
template <int bits>
inline juce::int32 intAt (const char* p) noexcept
{
    if constexpr (bits == 16)
    {
        juce::int16 v;
        std::memcpy (&v, p, 2);
        return v;
    }
    else
    {
        juce::uint32 u;
        std::memcpy (&u, p, 4);
        return bits == 24 ? (juce::int32) (u << 8) >> 8 : (juce::int32) u;
    }
}

// Min and max of each channel of n interleaved frames, in full scale 1, straight from the file's
// integers (the decoded floats' extent, without decoding every sample).
template <int bits>
void intExtent (const char* frames, int n, int channels, float* mins, float* maxs) noexcept
{
    constexpr int bytes = bits / 8;
    constexpr float scale = 1.0f / (float) (1LL << (bits - 1));
    for (int c = 0; c < channels; ++c)
    {
        juce::int32 lo = std::numeric_limits<juce::int32>::max(), hi = std::numeric_limits<juce::int32>::min();
        const char* p = frames + c * bytes;
        const int stride = channels * bytes;
        for (int i = 0; i < n; ++i, p += stride)
        {
            const auto v = intAt<bits> (p);
            lo = v < lo ? v : lo;
            hi = v > hi ? v : hi;
        }
        mins[c] = (float) lo * scale;
        maxs[c] = (float) hi * scale;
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
        intExtent<16> (frames, n, channels, mins, maxs);
    else if (segment.bitsPerSample == 24)
        intExtent<24> (frames, n, channels, mins, maxs);
    else
        intExtent<32> (frames, n, channels, mins, maxs);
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
    std::vector<char> bytes ((size_t) framesPerRead * (size_t) frameBytes + 4);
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
