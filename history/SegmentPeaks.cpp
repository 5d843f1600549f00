#include "history/SegmentPeaks.h"

#include <cmath>
#include <cstring>

namespace quillon
{
namespace
{
constexpr float fullScale = 32767.0f;

// Rounded outward, so the drawn envelope never hides a peak.
juce::int16 quantisedMin (float x) noexcept
{
    return x >= -1.0f ? (juce::int16) std::floor (juce::jmin (x, 1.0f) * fullScale) : (juce::int16) -32767;
}

juce::int16 quantisedMax (float x) noexcept
{
    return x <= 1.0f ? (juce::int16) std::ceil (juce::jmax (x, -1.0f) * fullScale) : (juce::int16) 32767;
}

int bucketsFor (juce::int64 frames, int level)
{
    const auto size = SegmentPeaks::bucketFrames (level);
    return (int) ((frames + size - 1) / size);
}
} // namespace

SegmentPeaks::SegmentPeaks (int numChannels, juce::int64 capacityFrames)
    : channels (juce::jmax (1, numChannels)), capacity (juce::jmax ((juce::int64) 0, capacityFrames))
{
    for (int level = 0; level < numLevels; ++level)
    {
        auto& l = levels[(size_t) level];
        l.values.assign ((size_t) bucketsFor (capacity, level) * (size_t) channels * 2, 0);
        l.pendingMin.assign ((size_t) channels, std::numeric_limits<float>::max());
        l.pendingMax.assign ((size_t) channels, std::numeric_limits<float>::lowest());
    }
}

void SegmentPeaks::publishPending (int level) noexcept
{
    auto& l = levels[(size_t) level];
    if (l.pendingFrames == 0)
        return;
    const auto bucket = l.published.load (std::memory_order_relaxed);
    auto* out = l.values.data() + (size_t) bucket * (size_t) channels * 2;
    for (int c = 0; c < channels; ++c)
    {
        out[2 * c] = quantisedMin (l.pendingMin[(size_t) c]);
        out[2 * c + 1] = quantisedMax (l.pendingMax[(size_t) c]);
    }
    if (level + 1 < numLevels)
        addToLevel (level + 1, l.pendingMin.data(), l.pendingMax.data(), l.pendingFrames);
    for (int c = 0; c < channels; ++c)
    {
        l.pendingMin[(size_t) c] = std::numeric_limits<float>::max();
        l.pendingMax[(size_t) c] = std::numeric_limits<float>::lowest();
    }
    l.pendingFrames = 0;
    l.published.store (bucket + 1, std::memory_order_release);
}

void SegmentPeaks::addToLevel (int level, const float* mins, const float* maxs, int frames) noexcept
{
    auto& l = levels[(size_t) level];
    for (int c = 0; c < channels; ++c)
    {
        l.pendingMin[(size_t) c] = juce::jmin (l.pendingMin[(size_t) c], mins[c]);
        l.pendingMax[(size_t) c] = juce::jmax (l.pendingMax[(size_t) c], maxs[c]);
    }
    l.pendingFrames += frames;
    if (l.pendingFrames >= bucketFrames (level))
        publishPending (level);
}

void SegmentPeaks::add (const float* const* channelData, int numFrames) noexcept
{
    if (finished.load (std::memory_order_relaxed))
        return;
    numFrames = (int) juce::jmin ((juce::int64) numFrames, capacity - added);
    auto& base = levels[0];
    for (int done = 0; done < numFrames;)
    {
        const int piece = juce::jmin (numFrames - done, baseBucketFrames - base.pendingFrames);
        for (int c = 0; c < channels; ++c)
        {
            const auto range = juce::FloatVectorOperations::findMinAndMax (channelData[c] + done, piece);
            // A NaN sample (a damaged float file) must not poison the bucket.
            if (! std::isnan (range.getStart()) && ! std::isnan (range.getEnd()))
            {
                base.pendingMin[(size_t) c] = juce::jmin (base.pendingMin[(size_t) c], range.getStart());
                base.pendingMax[(size_t) c] = juce::jmax (base.pendingMax[(size_t) c], range.getEnd());
            }
        }
        base.pendingFrames += piece;
        done += piece;
        added += piece;
        if (base.pendingFrames == baseBucketFrames)
        {
            publishPending (0);
            known.store (added, std::memory_order_release);
        }
    }
}

void SegmentPeaks::finish() noexcept
{
    if (finished.load (std::memory_order_relaxed))
        return;
    for (int level = 0; level < numLevels; ++level)
        publishPending (level);
    known.store (added, std::memory_order_release);
    finished.store (true, std::memory_order_release);
}

int SegmentPeaks::bucketsKnown (int level) const noexcept
{
    return levels[(size_t) level].published.load (std::memory_order_acquire);
}

float SegmentPeaks::minOf (int level, int channel, int bucket) const noexcept
{
    const int c = juce::jmin (channel, channels - 1);
    return (float) levels[(size_t) level].values[((size_t) bucket * (size_t) channels + (size_t) c) * 2] / fullScale;
}

float SegmentPeaks::maxOf (int level, int channel, int bucket) const noexcept
{
    const int c = juce::jmin (channel, channels - 1);
    return (float) levels[(size_t) level].values[((size_t) bucket * (size_t) channels + (size_t) c) * 2 + 1] / fullScale;
}

juce::MemoryBlock SegmentPeaks::serialise() const
{
    juce::MemoryOutputStream out;
    for (const auto& l : levels)
        out.write (l.values.data(), (size_t) bucketsFor (added, (int) (&l - levels.data())) * (size_t) channels * 4);
    return out.getMemoryBlock();
}

std::shared_ptr<SegmentPeaks> SegmentPeaks::deserialise (const void* data, size_t size, int numChannels,
                                                         juce::int64 frames)
{
    auto peaks = std::make_shared<SegmentPeaks> (numChannels, frames);
    size_t expected = 0;
    for (int level = 0; level < numLevels; ++level)
        expected += (size_t) bucketsFor (frames, level) * (size_t) peaks->channels * 4;
    if (size != expected || numChannels < 1)
        return nullptr;
    auto* bytes = static_cast<const char*> (data);
    for (int level = 0; level < numLevels; ++level)
    {
        auto& l = peaks->levels[(size_t) level];
        const auto buckets = bucketsFor (frames, level);
        std::memcpy (l.values.data(), bytes, (size_t) buckets * (size_t) peaks->channels * 4);
        bytes += (size_t) buckets * (size_t) peaks->channels * 4;
        l.published.store (buckets, std::memory_order_relaxed);
    }
    peaks->added = frames;
    peaks->known.store (frames, std::memory_order_relaxed);
    peaks->finished.store (true, std::memory_order_release);
    return peaks;
}
} // namespace quillon
