/*
 * Generates and compares audio buffers whose samples encode their own position, so a shifted,
 * swapped or lost frame shows up as a wrong value.
 */
#include "support/TestSignals.h"

#include <cstring>

namespace quillon::test
{
float signature (juce::int64 frame, int channel)
{
    // Distinct for frames below 2^20 and both channels; within (-1, 1) like real audio.
    const auto f = (float) (frame % (1 << 20));
    // Frame 0 gives 1/2^21 on channel 0 and its negative on channel 1; frame 2^20 - 1 gives 0.5.
    // The + 1 keeps frame 0 from being silent, and frame 2^20 repeats frame 0.
    return (channel == 0 ? 1.0f : -1.0f) * (f + 1.0f) / (float) (1 << 21);
}

juce::AudioBuffer<float> makeBlock (int numFrames, int numChannels,
                                    const std::function<float (int, int)>& value)
{
    juce::AudioBuffer<float> block (numChannels, numFrames);
    for (int ch = 0; ch < numChannels; ++ch)
        for (int k = 0; k < numFrames; ++k)
            block.setSample (ch, k, value (k, ch));
    return block;
}

juce::AudioBuffer<float> signatureBlock (juce::int64 first, int numFrames, int numChannels)
{
    return makeBlock (numFrames, numChannels, [first] (int k, int ch) { return signature (first + k, ch); });
}

bool identical (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
        return false;
    // Comparing bytes tells 0.0 from -0.0, which == would not.
    for (int ch = 0; ch < a.getNumChannels(); ++ch)
        if (std::memcmp (a.getReadPointer (ch), b.getReadPointer (ch), sizeof (float) * (size_t) a.getNumSamples()) != 0)
            return false;
    return true;
}
} // namespace quillon::test
