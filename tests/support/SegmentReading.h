#pragma once

#include "recorder/DiskRecorder.h"
#include "support/ScratchFolders.h"
#include "support/Waiting.h"
#include "support/WavReading.h"

// Reading segment files back and feeding a recorder, for the tests and the benchmarks.
namespace quillon::test
{
// Segment files (Quillon*.wav) directly in a folder, in the order they were opened: by time
// stamp, then by the bracketed number of a name taken within the same second.
juce::Array<juce::File> segmentFiles (const juce::File& folder);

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
juce::int64 countSignatureMismatches (const WavContent& view, juce::int64 first, juce::int64 offset, juce::int64 count,
                                      juce::int64* firstBad = nullptr);
} // namespace quillon::test
