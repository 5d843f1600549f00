#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

namespace quillon
{
// Writes the given frames of a stereo clip to `file` as a WAV file with bitDepth bits per sample
// (16 or 24: integer PCM, 32: IEEE float) and no metadata. True only when the whole file is on
// disk. When the writer cannot be made or a write fails (a full disk), the partial file is
// deleted, so no truncated clip is ever mistaken for a finished one.
bool writeWavClip (const juce::File& file, const juce::AudioBuffer<float>& clip, juce::Range<int> frames,
                   double sampleRate, int bitDepth);
} // namespace quillon
