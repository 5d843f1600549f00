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
    static constexpr int bucketFrames (int level) noexcept
    {
        return level == 0 ? baseBucketFrames : levelFactor * bucketFrames (level - 1);
    }

    // Room for `capacityFrames` frames of `numChannels` channels (capacity fixed at creation:
    // adding beyond it is ignored).
    SegmentPeaks (int numChannels, juce::int64 capacityFrames);

    int getNumChannels() const noexcept { return channels; }
    juce::int64 getCapacityFrames() const noexcept { return capacity; }

    // Writer side. Adds frames in order (channel pointers, numChannels of them). Never allocates.
    void add (const float* const* channelData, int numFrames) noexcept;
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

    // Cache form: the raw values of every level (whole, finished peaks only) and back.
    juce::MemoryBlock serialise() const;
    static std::shared_ptr<SegmentPeaks> deserialise (const void* data, size_t size, int numChannels,
                                                      juce::int64 frames);

private:
    struct Level
    {
        // (bucket * channels + channel) * 2 + {0: min, 1: max}, 16-bit full scale.
        std::vector<juce::int16> values;
        std::atomic<int> published { 0 };
        // The bucket being gathered (per channel min, max), before it is published.
        std::vector<float> pendingMin, pendingMax;
        int pendingFrames = 0;
    };

    void publishPending (int level) noexcept;
    void addToLevel (int level, const float* mins, const float* maxs, int frames) noexcept;

    const int channels;
    const juce::int64 capacity;
    std::array<Level, numLevels> levels;
    juce::int64 added = 0;
    std::atomic<juce::int64> known { 0 };
    std::atomic<bool> finished { false };
};
} // namespace quillon
