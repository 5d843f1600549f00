#pragma once

#include "support/SegmentReading.h"

#include <gtest/gtest.h>

namespace quillon::test
{
// Whether frames [offset, offset + count) of the audio are the signature frames from `first` on,
// within one quantisation step of the bit depth (exactly, for 32-bit float); count -1: to the end.
::testing::AssertionResult holdsSignature (const WavContent& view, juce::int64 first,
                                           juce::int64 offset = 0, juce::int64 count = -1);

// The signature frame that decoded audio starts with.
juce::int64 firstSignatureFrame (const WavContent& view);

// Both readers agree on the file: stereo, the rate, depth and encoding, the frame count, and the
// signature from `first` on.
void expectSegment (const juce::File& file, double rate, int bits, juce::int64 frames, juce::int64 first);

// Puts back, in place, the header the framework's writer wrote when it opened the stereo segment:
// one stating no audio, as a recorder killed before its first header update leaves it. In place,
// so a recorder still writing the file goes on with the same file and keeps its lock on it.
void stateNoAudioInPlace (const juce::File& segment, double rate, int bits);

// The bytes the file system holds for the file beyond the blocks its bytes fill: the space set
// aside for it and not yet written, give or take a few blocks of bookkeeping.
juce::int64 bytesPastEnd (const juce::File& file);
// Whether the folder is on ext4, where space set aside for a file counts in its blocks.
bool showsSpaceSetAside (const juce::File& folder);
// The most bytes past its end a file that holds no space set aside can count.
constexpr juce::int64 bookkeepingBytes = 64 * 1024;
} // namespace quillon::test
