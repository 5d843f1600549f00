#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <functional>

namespace quillon::test
{
// A value that tells every absolute frame and channel apart, exactly representable as a float.
float signature (juce::int64 frame, int channel);

// A stereo buffer of n frames whose frame k holds signature (first + k, channel).
juce::AudioBuffer<float> signatureBlock (juce::int64 first, int numFrames, int numChannels = 2);

// A buffer filled from a function of (frame, channel).
juce::AudioBuffer<float> makeBlock (int numFrames, int numChannels,
                                    const std::function<float (int frame, int channel)>& value);

// True when both buffers have the same shape and identical samples (bit for bit).
bool identical (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b);
} // namespace quillon::test
