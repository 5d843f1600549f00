#pragma once

#include "plugin/LoopAccess.h"

#include <juce_audio_formats/juce_audio_formats.h>

namespace quillon
{
class FrameSource;

// Writes the absolute frames `frames` of `source` to `file` as a stereo WAV file at the source's
// rate with bitDepth bits per sample (16 or 24: integer PCM, 32: IEEE float) and no metadata.
// True only when the whole file is on disk. When the writer cannot be made, the source cannot be
// read (or lost frames after the first piece) or a write fails
// (a full disk), the partial file is deleted, so no truncated clip passes for a finished one.
bool writeWavClip (const juce::File& file, FrameSource& source, AbsoluteRange frames, int bitDepth);
} // namespace quillon
