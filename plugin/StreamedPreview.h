#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>

namespace quillon
{
// A preview of audio that is not in the loop (the recording folder's files): a thread of its own
// reads the frames and pushes them into a wait-free single-producer, single-consumer ring, and the
// audio thread takes a block's worth at a time and mixes it where the loop's preview is mixed.
// The audio thread never reads a file, allocates or locks here; the ring is reset only under the
// processor's callback lock, which the host holds around every block.
class StreamedPreview
{
public:
    // Frames the ring holds: over a second at every common rate, so a reader that is kept waiting
    // for the disk for a moment does not starve the audio thread.
    static constexpr int ringFrames = 1 << 16;
    // Frames one block takes at most before prepare sizes its scratch for the host's blocks.
    static constexpr int minBlockFrames = 8192;

    StreamedPreview();

    // Host thread, while no block is processed: the rate frames are played at, and room for blocks
    // of up to maxBlockFrames.
    void prepare (double sampleRate, int maxBlockFrames);
    // Any thread. The rate prepare was given; 0 before.
    double sampleRate() const noexcept { return rate.load(); }

    // Message thread. Starts a session with an empty ring, under the callback lock. The producer
    // pushes after this returns.
    void begin (const juce::CriticalSection& callbackLock);
    // Message thread. Ends the session and empties the ring, under the callback lock. The producer
    // must have stopped pushing before.
    void end (const juce::CriticalSection& callbackLock);

    // Producer thread. Appends up to `frames` frames; returns how many fitted.
    int push (const float* left, const float* right, int frames) noexcept;
    // Producer thread. Frames the ring can take now.
    int freeSpace() const noexcept;
    // Producer thread. No frames follow: the session ends when the audio thread has played the
    // ring out.
    void finishPushing() noexcept;

    // Audio thread. Takes up to `frames` frames of the session into the scratch block and returns
    // how many; fewer when the ring runs dry (the reader is late, or the session has played out).
    int take (int frames) noexcept;
    // Audio thread. Adds the first `frames` frames of the scratch block to the buffer (the left
    // channel alone to a mono buffer).
    void addTo (juce::AudioBuffer<float>& buffer, int frames) const noexcept;

    // Any thread. A session runs and has not played out.
    bool isPlaying() const noexcept { return state.load() == playing; }
    // Any thread. Frames of this session the audio thread has taken.
    juce::int64 framesPlayed() const noexcept { return played.load(); }
    // Any thread. Blocks of this session that found the ring dry before the producer had finished.
    int underruns() const noexcept { return dryBlocks.load(); }

private:
    enum State
    {
        idle,
        playing
    };

    juce::AbstractFifo fifo { ringFrames };
    juce::AudioBuffer<float> ring;    // made by the first session, kept after it
    juce::AudioBuffer<float> scratch; // audio thread and prepare only
    std::atomic<int> state { idle };
    std::atomic<bool> producerDone { false };
    std::atomic<juce::int64> played { 0 };
    std::atomic<int> dryBlocks { 0 };
    std::atomic<double> rate { 0.0 };
};
} // namespace quillon
