#include "export/SilenceTrim.h"

#include <cmath>

namespace quillon
{
juce::Range<int> soundRange (const juce::AudioBuffer<float>& clip) noexcept
{
    const int frames = clip.getNumSamples();
    const float* left = clip.getReadPointer (0);
    const float* right = clip.getReadPointer (1);
    const auto isSound = [left, right] (int k)
    { return std::abs (left[k]) > silenceThreshold || std::abs (right[k]) > silenceThreshold; };

    int first = 0;
    while (first < frames && ! isSound (first))
        ++first;
    if (first == frames)
        return { 0, frames };

    int last = frames - 1;
    while (! isSound (last))
        --last;
    return { first, last + 1 };
}
} // namespace quillon
