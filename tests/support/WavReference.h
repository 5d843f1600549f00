#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <vector>

// What the framework's WAV writer makes of given samples, for tests of writers that must produce
// the same bytes.
namespace quillon::test
{
// Samples where a conversion goes wrong: the halfway points of the 16-, 24- and 32-bit grids and
// their float neighbours, full scale and beyond, zeros, tiny values, infinities, NaNs of every
// sign and payload, and a stretch of a fixed pseudo-random sequence over [-1.25, 1.25).
std::vector<float> awkwardSamples();

// The framework's writer, fed the frames, into memory (a stereo file with the metadata given).
juce::MemoryBlock frameworkFile (const juce::AudioBuffer<float>& frames, double rate, int bitDepth,
                                 const juce::StringPairArray& metadata = {});

// The first offset at which two byte blocks differ, or -1.
juce::int64 firstDifference (const juce::MemoryBlock& a, const juce::MemoryBlock& b);
} // namespace quillon::test
