#pragma once

#include <juce_core/juce_core.h>

namespace quillon
{
// After a failed write (a full disk) the WAV writer's header is unreliable: it counts frames that
// never reached the disk, and its last rewrite can be cut off after the first bytes. Makes a
// closed stereo segment file agree with what it really holds: a fresh header of its format for
// the whole frames on disk, the file cut to them; or no file, when no frame made it.
void keepOnlyFramesOnDisk (const juce::File& file, double sampleRate, int bitsPerSample);
} // namespace quillon
