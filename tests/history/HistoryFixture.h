#pragma once

#include "history/Timeline.h"
#include "support/ScratchFolders.h"
#include "support/TestSignals.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <optional>

// Hand-made segment files for the history's tests: written by the framework's WAV writer, the one
// the recorder writes with, optionally with a broadcast-wave stamp as the recorder's files carry.
namespace quillon::test
{
struct Stamp
{
    juce::String reference;
    juce::Time firstFrameTime; // origination date and time (local)
    juce::int64 timeReference = 0;
};

// A stereo file `name` in `folder` of signature frames [first, first + frames), at `rate` and
// `bits` (32: float).
juce::File writeSignatureWav (const juce::File& folder, const juce::String& name, juce::int64 first, int frames,
                              double rate, int bits, const std::optional<Stamp>& stamp = std::nullopt);

// "Quillon_YYYYMMDD_HHMMSS.wav" of a local time.
juce::String segmentName (juce::Time when);

// A fixed local time to build names and stamps from.
juce::Time localTime (int year, int month, int day, int hours, int minutes, int seconds);

// The size and modification time of every file in a folder, to show that nothing was touched.
juce::StringArray fingerprint (const juce::File& folder);
} // namespace quillon::test
