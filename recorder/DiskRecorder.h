#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <atomic>
#include <memory>

// Writes everything the processor captures to 30-second WAV segment files on a low-priority
// thread. The audio thread only copies into a lock-free single-producer, single-consumer queue.
class DiskRecorder : public juce::Thread
{
public:
    DiskRecorder();
    ~DiskRecorder() override;

    void run() override;

    // Audio thread: copies one run of stereo frames into the queue, or drops the whole run when it
    // does not fit. Wait-free: never blocks, allocates or wakes the disk thread.
    void push (const float* left, const float* right, int numSamples) noexcept;

    // Any thread but the audio thread. An empty File switches background recording off. Always
    // closes the open segment file, even when the folder is unchanged.
    void setFolder (const juce::File& folder);
    juce::File getFolder() const;

    // A rate that is not greater than 0 is ignored; a different one starts a new file.
    void setSampleRate (double newRate);

    std::atomic<int> bitDepth { 24 };

    static constexpr int queueCapacity = 0x100000;

private:
    void closeFile();
    void openNewFile();
    void pruneOldFiles();

    juce::AbstractFifo fifo { queueCapacity };
    juce::AudioBuffer<float> fifoBuffer;

public:
    std::atomic<double> sampleRate { 44100.0 };
    std::atomic<double> keepMinutes { 10.0 };

private:
    juce::CriticalSection folderLock;
    juce::File pendingFolder;
    std::atomic<bool> reopenRequested { false };

    // Owned by the disk thread.
    std::unique_ptr<juce::AudioFormatWriter> writer;
    juce::File currentFolder;
    juce::int64 samplesInFile = 0;
    juce::uint32 lastPruneMs = 0;

    JUCE_DECLARE_NON_COPYABLE (DiskRecorder)
    JUCE_DECLARE_NON_MOVEABLE (DiskRecorder)
};
