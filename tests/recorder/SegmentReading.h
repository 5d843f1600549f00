#pragma once

#include "recorder/DiskRecorder.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <functional>
#include <optional>

// Reading segment files back and feeding a recorder, for the tests and the benchmarks.
namespace quillon::test
{
// A fresh folder inside the run's HOME.
juce::File makeScratchFolder (const juce::String& name);

// Segment files (Quillon*.wav) directly in a folder, in the order they were opened: by time
// stamp, then by the bracketed number of a name taken within the same second.
juce::Array<juce::File> segmentFiles (const juce::File& folder);

// What a reader makes of a WAV file: format, length and the audio as floats.
struct WavView
{
    double rate = 0.0;
    int channels = 0;
    int bits = 0;
    bool isFloat = false;
    juce::int64 frames = 0;
    juce::AudioBuffer<float> audio;
};

// Through the framework's WAV reader; nothing when it cannot read the file.
std::optional<WavView> readWithJuce (const juce::File& file);

// Through sox, independently: soxi for the header, sox converting the audio to raw floats;
// nothing when sox fails on the file.
std::optional<WavView> readWithSox (const juce::File& file);

// Polls until the predicate holds or the time is up; returns the predicate's last value.
bool waitFor (const std::function<bool()>& condition, int timeoutMs = 20000);

inline bool waitUntilDrained (DiskRecorder& recorder, int timeoutMs = 20000)
{
    return waitFor ([&recorder] { return recorder.getNumQueuedFrames() == 0; }, timeoutMs);
}

// Pushes signature frames [first, first + count) in blocks, waiting for room in the queue rather
// than letting a block drop. False when the queue did not drain for seconds (a stuck disk thread).
bool pushSignature (DiskRecorder& recorder, juce::int64 first, juce::int64 count, int blockSize = 512);

// pushSignature, then waits until the disk thread has taken everything.
inline bool pushAndDrain (DiskRecorder& recorder, juce::int64 first, juce::int64 count, int blockSize = 512)
{
    return pushSignature (recorder, first, count, blockSize) && waitUntilDrained (recorder);
}

// How many of frames [offset, offset + count) of the audio differ from the signature frames from
// `first` on by more than one quantisation step of the bit depth (any difference, for 32-bit
// float); the first such frame is reported through firstBad.
juce::int64 countSignatureMismatches (const WavView& view, juce::int64 first, juce::int64 offset, juce::int64 count,
                                      juce::int64* firstBad = nullptr);
} // namespace quillon::test
