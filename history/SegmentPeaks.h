#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <memory>
#include <vector>

namespace quillon
{
// The overview of one segment file: min and max of each channel per bucket of frames, at a few
// zoom levels (each level's buckets hold levelFactor times the frames of the one below). Written
// by one thread (the disk thread for the open segment, the history's thread for older files),
// read by any number of others without a lock: a bucket is published, with release ordering,
// only once its values are complete, so a reader sees whole buckets or none.
class SegmentPeaks
{
public:
    static constexpr int numLevels = 3;
    static constexpr int baseBucketFrames = 1024;
    static constexpr int levelFactor = 16;
    static constexpr int maxChannels = 64;
    static constexpr int bucketFrames (int level) noexcept
    {
        return level == 0 ? baseBucketFrames : levelFactor * bucketFrames (level - 1);
    }

    // Room for `capacityFrames` frames of `numChannels` channels, at most maxChannels (capacity
    // fixed at creation: adding beyond it is ignored).
    SegmentPeaks (int numChannels, juce::int64 capacityFrames);

    int getNumChannels() const noexcept { return channels; }
    juce::int64 getCapacityFrames() const noexcept { return capacity; }

    // Writer side. Adds frames in order (channel pointers, numChannels of them). Never allocates.
    void add (const float* const* channelData, int numFrames) noexcept;
    // Adds `numFrames` frames (at most framesToBucketEnd) whose min and max per channel are known.
    void addExtent (const float* mins, const float* maxs, int numFrames) noexcept;
    int framesToBucketEnd() const noexcept { return baseBucketFrames - levels[0].pendingFrames; }
    // The last, partial bucket of each level is published as it stands (the file is complete).
    void finish() noexcept;

    // Reader side. Frames whose peaks are published (whole base buckets, or all after finish).
    juce::int64 framesKnown() const noexcept { return known.load (std::memory_order_acquire); }
    bool isFinished() const noexcept { return finished.load (std::memory_order_acquire); }
    // Buckets of a level readable now, and the min/max of channel c in bucket b of it, as floats
    // (full scale 1). Channels beyond the file's read as its last channel.
    int bucketsKnown (int level) const noexcept;
    float minOf (int level, int channel, int bucket) const noexcept;
    float maxOf (int level, int channel, int bucket) const noexcept;
    // The same over buckets [firstBucket, endBucket) of a level, all known, folded into min and max.
    void extentOf (int level, int channel, int firstBucket, int endBucket, float& min, float& max) const noexcept;

    // Cache form: the raw values of levels [firstLevel, endLevel) of finished peaks, and back:
    // finished peaks of `frames` frames holding those levels, or null when the size does not fit.
    juce::MemoryBlock serialise (int firstLevel = 0, int endLevel = numLevels) const;
    size_t serialisedBytes (int firstLevel, int endLevel) const noexcept;
    void serialiseInto (void* dest, int firstLevel, int endLevel) const noexcept;
    static std::shared_ptr<SegmentPeaks> deserialise (const void* data, size_t size, int numChannels,
                                                      juce::int64 frames, int firstLevel = 0);
    // The same without a copy: the levels are read where they are, in memory `owner` keeps
    // alive (and unchanged) as long as the peaks live. Null also when `data` is not aligned
    // for 16-bit values.
    static std::shared_ptr<SegmentPeaks> viewOf (std::shared_ptr<const void> owner, const void* data, size_t size,
                                                 int numChannels, juce::int64 frames, int firstLevel = 0);
    // Fills levels [0, endLevel) of peaks made by deserialise or viewOf from a higher first
    // level (the writer side: one thread). False, with nothing published, when the size does not
    // fit.
    bool loadLowerLevels (const void* data, size_t size, int endLevel);

    // Finished peaks of `frames` frames with no level stored yet: what viewOf fills in.
    struct Finished
    {
        explicit Finished() = default;
    };
    SegmentPeaks (Finished, int numChannels, juce::int64 frames) noexcept;

private:
    struct Level
    {
        // (bucket * channels + channel) * 2 + {0: min, 1: max}, 16-bit full scale; readers read
        // only buckets published. `writable` is the same storage where this object owns it
        // (null for a level viewed in memory it does not own).
        const juce::int16* values = nullptr;
        juce::int16* writable = nullptr;
        int capacityBuckets = 0;
        std::atomic<int> published { 0 };
        // The bucket being gathered (per channel min, max), before it is published.
        float* pendingMin = nullptr;
        float* pendingMax = nullptr;
        int pendingFrames = 0;
    };

    void publishPending (int level) noexcept;
    size_t levelBytes (int level) const noexcept;
    void addToLevel (int level, const float* mins, const float* maxs, int frames) noexcept;

    const int channels;
    const juce::int64 capacity;
    std::array<Level, numLevels> levels;
    // One block for the levels this object writes, one for the buckets being gathered, and what
    // keeps viewed levels alive: a few allocations per file, not one per level and list.
    std::unique_ptr<juce::int16[]> ownValues;
    std::unique_ptr<float[]> pending;
    std::shared_ptr<const void> viewed;
    juce::int64 added = 0;
    std::atomic<juce::int64> known { 0 };
    std::atomic<bool> finished { false };
};
} // namespace quillon
