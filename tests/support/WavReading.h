#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <functional>
#include <gtest/gtest.h>
#include <optional>

// Reading a WAV file back the way a user's other software would: with the framework's reader and
// with sox, an independent implementation.
namespace quillon::test
{
// What a reader makes of a WAV file: its format, the length its header claims and the audio it
// decoded as floats (fewer frames than the header claims when the data is cut short).
struct WavContent
{
    double rate = 0.0;
    int channels = 0;
    int bits = 0;
    bool isFloat = false;
    juce::int64 frames = 0;
    juce::AudioBuffer<float> audio;
};

// Through the framework's WAV reader; nothing when it cannot read the file.
std::optional<WavContent> readWithJuce (const juce::File& file);

// Through sox: soxi for the header, sox converting the audio to raw 32-bit floats (no dither);
// nothing when sox fails on the file. sox takes float samples in on a grid of 2^-24 (truncating),
// so float files come back within 2^-24 of what they hold; integer samples come back exact.
std::optional<WavContent> readWithSox (const juce::File& file);

// `actual` is stereo, expectedFrames long, and every frame is within `tolerance` of
// expected (frame, channel).
::testing::AssertionResult framesMatch (const juce::AudioBuffer<float>& actual, int expectedFrames,
                                        const std::function<float (int frame, int channel)>& expected,
                                        float tolerance);
} // namespace quillon::test
