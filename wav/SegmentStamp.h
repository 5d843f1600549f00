#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace quillon
{
// The broadcast-wave stamp ("bext" chunk) that every segment file and clip carries, written and
// read through the framework's BWAV metadata keys (WavAudioFormat::bwav...):
//   originator             "Quillon"
//   originator reference   the run id: 32 lowercase hex digits, one per run of contiguous
//                          segments of one recorder (a clip gets one of its own)
//   origination date/time  local date and time of the file's first frame, whole seconds
//   time reference         the first frame's position in frames at the file's rate: for a
//                          segment, frames since local midnight of the day its run began, so
//                          the next segment of a run starts at this one's plus its frame count
//                          (beyond a day's frames once a run passes midnight); for a clip, the
//                          same clock, or the host's timeline position where it was playing
//   description, coding history: empty
// Readers that know no "bext" chunk skip it; the audio is unchanged.
struct SegmentStamp
{
    juce::String runId;
    juce::Time firstFrame;          // as the file states it: local time, whole seconds
    juce::int64 timeReference = 0;  // frames
};

inline constexpr const char* stampOriginator = "Quillon";

// What the stamp adds to the header of a stereo file as the framework's writer makes it: the
// "bext" chunk (8 + 604 bytes: the fixed fields, an empty coding history) and the "smpl" chunk
// (8 + 60 bytes: no loops, unity note 60) that the writer adds to every file given metadata.
inline constexpr int stampHeaderBytes = 8 + 604 + 8 + 60;

// A fresh run id: unique across instances, processes and machines.
juce::String newRunId();

// Frames from the local midnight before `moment` to it, at `sampleRate`.
juce::int64 framesSinceLocalMidnight (juce::Time moment, double sampleRate);

// Write side: the metadata to hand the framework's WAV writer (createWriterFor).
juce::StringPairArray stampMetadata (const SegmentStamp& stamp);

// Read side: the stamp in a WAV reader's metadataValues, or nothing when the file carries none of
// ours (no "bext" chunk, another originator, no run id, an unreadable date, time or reference).
std::optional<SegmentStamp> readStamp (const juce::StringPairArray& metadata);

// The moment of a segment's first frame to the frame, from its clock-based time reference: the
// local midnight its run began, found from the stated date and time, plus the reference. Nothing
// when the two disagree by more than a few seconds (a clip stamped with a host's position).
std::optional<juce::Time> preciseFirstFrame (const SegmentStamp& stamp, double sampleRate);
} // namespace quillon
