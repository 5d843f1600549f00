/*
 * Condenses audio into min/max pairs at several resolutions, so a waveform can be drawn without
 * reading the samples. Incoming frames fill a pending bucket at level 0; a full bucket is
 * quantised, published and merged into the pending bucket of the next coarser level, and finish()
 * flushes the partly filled ones. One thread writes while others read, held together by each
 * level's published count, which is stored only after the values are in place. Finished peaks can
 * also be built over serialised bytes, coarse levels first and the finer ones added later through
 * loadLowerLevels().
 */
#include "history/SegmentPeaks.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace quillon
{
namespace
{
constexpr float fullScale = 32767.0f;

// Rounded outward, so the drawn envelope never hides a peak.
juce::int16 quantisedMin (float x) noexcept
{
    // 0.5 scales to 16383.5 and is stored as 16383 here but as 16384 in quantisedMax. Values
    // beyond full scale are clamped, so -32768 is not produced.
    return x >= -1.0f ? (juce::int16) std::floor (juce::jmin (x, 1.0f) * fullScale) : (juce::int16) -32767;
}

juce::int16 quantisedMax (float x) noexcept
{
    return x <= 1.0f ? (juce::int16) std::ceil (juce::jmax (x, -1.0f) * fullScale) : (juce::int16) 32767;
}

int bucketsFor (juce::int64 frames, int level)
{
    // Rounds up, so a partly filled last bucket counts: with 256 frames a bucket, 1000 frames need
    // 4.
    const auto size = SegmentPeaks::bucketFrames (level);
    return (int) ((frames + size - 1) / size);
}
} // namespace

// Delegates to the Finished constructor for the sizes, then attaches writable storage and resets
// the state to that of a recording in progress. All storage is allocated here, so adding frames
// later allocates nothing and moves no values under a reader.
SegmentPeaks::SegmentPeaks (int numChannels, juce::int64 capacityFrames)
    : SegmentPeaks (Finished(), numChannels, capacityFrames)
{
    size_t total = 0;
    for (const auto& l : levels)
        total += (size_t) l.capacityBuckets * (size_t) channels * 2;
    ownValues.reset (new juce::int16[total]);
    pending.reset (new float[(size_t) numLevels * (size_t) channels * 2]);
    auto* values = ownValues.get();
    for (int level = 0; level < numLevels; ++level)
    {
        auto& l = levels[(size_t) level];
        l.values = l.writable = values;
        values += (size_t) l.capacityBuckets * (size_t) channels * 2;
        l.pendingMin = pending.get() + (size_t) level * (size_t) channels * 2;
        l.pendingMax = l.pendingMin + channels;
        // Extremes the wrong way round, so the first sample replaces both.
        std::fill (l.pendingMin, l.pendingMin + channels, std::numeric_limits<float>::max());
        std::fill (l.pendingMax, l.pendingMax + channels, std::numeric_limits<float>::lowest());
    }
    added = 0;
    known.store (0, std::memory_order_relaxed);
    finished.store (false, std::memory_order_relaxed);
}

// Counts all frames as known at once; the levels' values still have to be attached before they can
// be read.
SegmentPeaks::SegmentPeaks (Finished, int numChannels, juce::int64 frames) noexcept
    : channels (juce::jlimit (1, maxChannels, numChannels)), capacity (juce::jmax ((juce::int64) 0, frames))
{
    for (int level = 0; level < numLevels; ++level)
        levels[(size_t) level].capacityBuckets = bucketsFor (capacity, level);
    added = capacity;
    known.store (capacity, std::memory_order_relaxed);
    finished.store (true, std::memory_order_relaxed);
}

void SegmentPeaks::publishPending (int level) noexcept
{
    auto& l = levels[(size_t) level];
    if (l.pendingFrames == 0)
        return;
    const auto bucket = l.published.load (std::memory_order_relaxed);
    if (bucket >= l.capacityBuckets)
        return;
    auto* out = l.writable + (size_t) bucket * (size_t) channels * 2;
    for (int c = 0; c < channels; ++c)
    {
        out[2 * c] = quantisedMin (l.pendingMin[c]);
        out[2 * c + 1] = quantisedMax (l.pendingMax[c]);
    }
    // The unquantised floats go up, so the outward rounding does not add up from level to level.
    // This must come before the reset below, and it can cascade through several levels.
    if (level + 1 < numLevels)
        addToLevel (level + 1, l.pendingMin, l.pendingMax, l.pendingFrames);
    std::fill (l.pendingMin, l.pendingMin + channels, std::numeric_limits<float>::max());
    std::fill (l.pendingMax, l.pendingMax + channels, std::numeric_limits<float>::lowest());
    l.pendingFrames = 0;
    // Released last: a reader that acquires the new count finds the bucket's values written.
    l.published.store (bucket + 1, std::memory_order_release);
}

void SegmentPeaks::addToLevel (int level, const float* mins, const float* maxs, int frames) noexcept
{
    auto& l = levels[(size_t) level];
    for (int c = 0; c < channels; ++c)
    {
        l.pendingMin[c] = juce::jmin (l.pendingMin[c], mins[c]);
        l.pendingMax[c] = juce::jmax (l.pendingMax[c], maxs[c]);
    }
    l.pendingFrames += frames;
    if (l.pendingFrames >= bucketFrames (level))
        publishPending (level);
}

// Cuts the input at level 0 bucket boundaries, because addExtent() takes at most the rest of one
// bucket. channelData needs a pointer for each of the `channels` channels.
void SegmentPeaks::add (const float* const* channelData, int numFrames) noexcept
{
    float mins[maxChannels], maxs[maxChannels];
    const int measured = channels;
    for (int done = 0; done < numFrames;)
    {
        const int piece = juce::jmin (numFrames - done, framesToBucketEnd());
        for (int c = 0; c < measured; ++c)
        {
            const auto range = juce::FloatVectorOperations::findMinAndMax (channelData[c] + done, piece);
            mins[c] = range.getStart();
            maxs[c] = range.getEnd();
        }
        addExtent (mins, maxs, piece);
        done += piece;
    }
}

void SegmentPeaks::addExtent (const float* mins, const float* maxs, int numFrames) noexcept
{
    if (finished.load (std::memory_order_relaxed))
        return;
    // Limited to the open bucket and to the capacity: with 990 of 1000 frames added, 20 more count
    // as at most 10.
    numFrames = (int) juce::jmin ((juce::int64) juce::jmin (numFrames, framesToBucketEnd()), capacity - added);
    if (numFrames <= 0)
        return;
    auto& base = levels[0];
    for (int c = 0; c < channels; ++c)
        // A NaN sample (a damaged float file) must not poison the bucket.
        if (! std::isnan (mins[c]) && ! std::isnan (maxs[c]))
        {
            base.pendingMin[c] = juce::jmin (base.pendingMin[c], mins[c]);
            base.pendingMax[c] = juce::jmax (base.pendingMax[c], maxs[c]);
        }
    // Frames count even where NaN values were skipped, which keeps the buckets aligned with time.
    base.pendingFrames += numFrames;
    added += numFrames;
    if (base.pendingFrames == baseBucketFrames)
    {
        publishPending (0);
        known.store (added, std::memory_order_release);
    }
}

void SegmentPeaks::finish() noexcept
{
    if (finished.load (std::memory_order_relaxed))
        return;
    // Finest first, since flushing a level adds its remainder to the next one up, which is flushed
    // in turn. Levels with nothing pending are skipped.
    for (int level = 0; level < numLevels; ++level)
        publishPending (level);
    known.store (added, std::memory_order_release);
    finished.store (true, std::memory_order_release);
}

int SegmentPeaks::bucketsKnown (int level) const noexcept
{
    // Pairs with the release stores. Callers must stay below this count, as the accessors do not
    // check the bucket.
    return levels[(size_t) level].published.load (std::memory_order_acquire);
}

float SegmentPeaks::minOf (int level, int channel, int bucket) const noexcept
{
    const int c = juce::jmin (channel, channels - 1);
    // For stereo, bucket 3, channel 1, the min is at index (3 * 2 + 1) * 2 = 14 and the max at 15.
    return (float) levels[(size_t) level].values[((size_t) bucket * (size_t) channels + (size_t) c) * 2] / fullScale;
}

float SegmentPeaks::maxOf (int level, int channel, int bucket) const noexcept
{
    const int c = juce::jmin (channel, channels - 1);
    return (float) levels[(size_t) level].values[((size_t) bucket * (size_t) channels + (size_t) c) * 2 + 1] / fullScale;
}

// Widens min and max instead of setting them, so the caller gives them starting values and can
// combine several calls; an empty range leaves them alone.
void SegmentPeaks::extentOf (int level, int channel, int firstBucket, int endBucket, float& min, float& max) const noexcept
{
    if (firstBucket >= endBucket)
        return;
    const int c = juce::jmin (channel, channels - 1);
    const auto* v = levels[(size_t) level].values + ((size_t) firstBucket * (size_t) channels + (size_t) c) * 2;
    int lo = v[0], hi = v[1];
    for (int b = firstBucket + 1; b < endBucket; ++b)
    {
        v += channels * 2;
        lo = juce::jmin (lo, (int) v[0]);
        hi = juce::jmax (hi, (int) v[1]);
    }
    // The conversion keeps the order: the extremes of the values are those of the floats.
    min = juce::jmin (min, (float) lo / fullScale);
    max = juce::jmax (max, (float) hi / fullScale);
}

size_t SegmentPeaks::levelBytes (int level) const noexcept
{
    // Uses the frames added, not the capacity, and includes a partial last bucket. That bucket is
    // written only by finish(), so serialise after it.
    return (size_t) bucketsFor (added, level) * (size_t) channels * 2 * sizeof (juce::int16);
}

size_t SegmentPeaks::serialisedBytes (int firstLevel, int endLevel) const noexcept
{
    size_t bytes = 0;
    for (int level = firstLevel; level < endLevel; ++level)
        bytes += levelBytes (level);
    return bytes;
}

void SegmentPeaks::serialiseInto (void* dest, int firstLevel, int endLevel) const noexcept
{
    auto* out = static_cast<char*> (dest);
    // Levels follow each other without header or padding, finest first. Each level in the range
    // must have its values.
    for (int level = firstLevel; level < endLevel; ++level)
    {
        std::memcpy (out, levels[(size_t) level].values, levelBytes (level));
        out += levelBytes (level);
    }
}

juce::MemoryBlock SegmentPeaks::serialise (int firstLevel, int endLevel) const
{
    juce::MemoryBlock block (serialisedBytes (firstLevel, endLevel));
    serialiseInto (block.getData(), firstLevel, endLevel);
    return block;
}

std::shared_ptr<SegmentPeaks> SegmentPeaks::deserialise (const void* data, size_t size, int numChannels,
                                                         juce::int64 frames, int firstLevel)
{
    if (size % sizeof (juce::int16) != 0)
        return nullptr;
    std::shared_ptr<juce::int16[]> copy (new juce::int16[size / sizeof (juce::int16)]);
    std::memcpy (copy.get(), data, size);
    // Taken before copy is moved from, since the move empties it.
    const void* at = copy.get();
    return viewOf (std::move (copy), at, size, numChannels, frames, firstLevel);
}

// Reads the values in place without copying; `owner` keeps them alive as long as the peaks. Levels
// below firstLevel stay without values until loadLowerLevels().
std::shared_ptr<SegmentPeaks> SegmentPeaks::viewOf (std::shared_ptr<const void> owner, const void* data, size_t size,
                                                    int numChannels, juce::int64 frames, int firstLevel)
{
    if (numChannels < 1 || numChannels > maxChannels || frames < 0 || firstLevel < 0 || firstLevel >= numLevels
        || reinterpret_cast<std::uintptr_t> (data) % alignof (juce::int16) != 0)
        return nullptr;
    auto peaks = std::make_shared<SegmentPeaks> (Finished(), numChannels, frames);
    if (size != peaks->serialisedBytes (firstLevel, numLevels))
        return nullptr;
    auto* values = static_cast<const juce::int16*> (data);
    for (int level = firstLevel; level < numLevels; ++level)
    {
        auto& l = peaks->levels[(size_t) level];
        l.values = values;
        values += peaks->levelBytes (level) / sizeof (juce::int16);
        l.published.store (l.capacityBuckets, std::memory_order_relaxed);
    }
    peaks->viewed = std::move (owner);
    return peaks;
}

bool SegmentPeaks::loadLowerLevels (const void* data, size_t size, int endLevel)
{
    // Accepts only finished peaks without storage of their own: ownValues is set for peaks built
    // live and after an earlier load.
    if (endLevel < 1 || endLevel > numLevels || size != serialisedBytes (0, endLevel) || ! isFinished()
        || ownValues != nullptr)
        return false;
    for (int level = 0; level < endLevel; ++level)
        if (levels[(size_t) level].published.load (std::memory_order_relaxed) != 0)
            return false; // readers may be reading it

    // Readers look at a level's values only once it has published buckets: setting them up
    // first and publishing last keeps them from seeing the storage change.
    ownValues.reset (new juce::int16[size / sizeof (juce::int16)]);
    // Copied, so data need not outlive the call; the coarser levels keep pointing into the memory
    // that viewed holds.
    std::memcpy (ownValues.get(), data, size);
    const juce::int16* values = ownValues.get();
    for (int level = 0; level < endLevel; ++level)
    {
        auto& l = levels[(size_t) level];
        l.values = values;
        values += levelBytes (level) / sizeof (juce::int16);
        l.published.store (l.capacityBuckets, std::memory_order_release);
    }
    return true;
}
} // namespace quillon
