#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace quillon
{
// A frame is sound when either channel's magnitude is above this (-60 dBFS); a sample of
// exactly this value is silence.
inline constexpr float silenceThreshold = 0.001f;

// The frames of a stereo clip from its first to its last sound frame. A clip with no sound
// frame at all is kept whole.
juce::Range<int> soundRange (const juce::AudioBuffer<float>& clip) noexcept;
} // namespace quillon
