#pragma once

#include <juce_core/juce_core.h>

namespace quillon
{
// After a failed write (a full disk) the WAV writer's header is unreliable: it counts frames that
// never reached the disk, and its last rewrite can be cut off after the first bytes. Makes a
// closed stereo segment file agree with what it really holds: a fresh header of its format and
// metadata (the writer's, given again) for the whole frames on disk, the file cut to them; or no
// file, when no frame made it.
void keepOnlyFramesOnDisk (const juce::File& file, double sampleRate, int bitsPerSample,
                           const juce::StringPairArray& metadata);

// What mendSegmentHeader did with a file.
enum class HeaderMend
{
    consistent, // its sizes already count the whole frames it holds
    mended,     // its RIFF and data sizes now count them, and a partial last frame is gone
    leftAlone   // not a stereo 16-, 24- or 32-bit float WAV file with its audio at the end, or
                // another recorder is writing or mending it right now
};

// A segment that its writer never finished (the process was killed, the power went) has a header
// that counts less audio than the file holds, or more. Finds the data chunk by walking the RIFF
// chunks and sets the sizes to the whole frames on disk. Either way, the space set aside for the
// rest of the segment goes back. Writes nothing into any other file.
HeaderMend mendSegmentHeader (const juce::File& file);
} // namespace quillon
