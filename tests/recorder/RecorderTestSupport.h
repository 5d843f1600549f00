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
} // namespace quillon::test
