#pragma once

#include "plugin/LoopAccess.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <optional>

namespace quillon
{
class FrameSource;

// A frame is sound when either channel's magnitude is above this (-60 dBFS); a sample of
// exactly this value is silence.
inline constexpr float silenceThreshold = 0.001f;

// The part of `range` from its first to its last sound frame; all of it that the loop still holds
// when it holds no sound frame at all. Nothing when the loop could not be read.
std::optional<AbsoluteRange> soundPart (FrameSource& source, AbsoluteRange range, juce::AudioBuffer<float>& scratch);
} // namespace quillon
