#pragma once

#include "history/Timeline.h"

#include <optional>
#include <vector>

namespace quillon
{
// One file of the recording folder, placed in time: what joining it into runs needs.
struct PlacedSegment
{
    HistorySegment segment; // firstFrame not yet set; peaks may be null
    double sampleRate = 0.0;
    int numChannels = 0;
    // The clock time of its first frame (ms since 1970, UTC): from the stamp, else from its name
    // (or, for a name without a time, its modification time less its length).
    double startMs = 0.0;
    juce::String originatorReference; // stamped files only
    juce::int64 timeReference = 0;    // frames since local midnight, stamped files only
};

// Our segment files directly inside `folder` (the retention pass's match), with their sizes and
// modification times, in no particular order.
struct ListedFile
{
    juce::File file;
    juce::int64 bytes = 0;
    juce::int64 modifiedMs = 0;
};
std::vector<ListedFile> listSegmentFiles (const juce::File& folder);

// Reads the header of a listed file and places it, or nothing for a file the history cannot show
// (not a WAV file it reads, no whole frame on disk).
std::optional<PlacedSegment> placeSegment (const ListedFile& listed);

// The local time in a segment name ("Quillon_20261215_064900.wav", also with "(2)" before the
// extension) as ms since 1970, or nothing for a name without one.
std::optional<double> timeInSegmentName (const juce::String& fileName);

// How far apart (ms) an unstamped file may start from where the one before it ends and still be
// taken as its continuation: names carry whole seconds, and a file is named when the disk thread
// opens it, a little after its first frame was heard.
inline constexpr double unstampedJoinToleranceMs = 2000.0;

// Joins placed files into runs: a stamped file continues the run of the file with the same
// originator reference, rate and channel count whose time reference plus frames is its own; an
// unstamped one continues an unstamped run of the same format that ends within the tolerance of
// its start. Runs come out by start time, their segments in order with firstFrame set.
std::vector<HistoryRun> joinIntoRuns (const std::vector<PlacedSegment>& placed);
} // namespace quillon
