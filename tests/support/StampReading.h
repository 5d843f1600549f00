#pragma once

#include "wav/SegmentStamp.h"

#include <optional>
#include <string>

// Reading the broadcast-wave stamp of a WAV file back, with the framework's reader and with a
// parser of this file's own that walks the RIFF chunks and takes the "bext" fields at their
// offsets.
namespace quillon::test
{
struct BextFields
{
    std::string originator, originatorRef, date, time;
    juce::uint64 timeReference = 0;
    juce::uint32 size = 0; // of the chunk's body
};

// The "bext" chunk before the audio; nothing when there is none or the chunks do not add up.
std::optional<BextFields> parseBext (const juce::File& file);

// The stamp the framework's reader finds, checked (with gtest failures) against what parseBext
// finds; nothing when the framework's reader finds none.
std::optional<SegmentStamp> readStampBothWays (const juce::File& file);
} // namespace quillon::test
