#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <functional>
#include <gtest/gtest.h>

namespace quillon::test
{
// What a reader found in a WAV file: its format and its frames as floats.
struct WavContent
{
    bool readable = false;
    int channels = 0;
    double sampleRate = 0.0;
    int bitsPerSample = 0;
    bool floatingPoint = false;
    juce::AudioBuffer<float> frames;
};

// Read with the framework's own WAV reader.
WavContent readWithJuce (const juce::File& file);

// Read with sox, an independent implementation: the format from soxi, the samples converted by sox
// to raw 32-bit floats. sox takes float samples in on a grid of 2^-24 (truncating), so float files
// come back within 2^-24 of what they hold; integer samples come back exact.
WavContent readWithSox (const juce::File& file);

// Every frame of `actual` is within `tolerance` of expected (frame, channel).
::testing::AssertionResult framesMatch (const juce::AudioBuffer<float>& actual, int expectedFrames,
                                        const std::function<float (int frame, int channel)>& expected,
                                        float tolerance);
} // namespace quillon::test
