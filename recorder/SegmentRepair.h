#pragma once

#include <juce_core/juce_core.h>

namespace quillon
{
// After a failed write (a full disk), the WAV writer's header counts frames that never reached
// the disk. Makes a closed segment file agree with what it really holds: cuts it to whole frames
// and rewrites the RIFF and data sizes, or deletes it when no frame made it. `dataStart` is where
// the audio data begins; the data chunk's header is the 8 bytes before it.
void keepOnlyFramesOnDisk (const juce::File& file, juce::int64 dataStart, int bytesPerFrame);
} // namespace quillon
