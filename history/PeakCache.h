#pragma once

#include "history/FolderScan.h"

#include <map>
#include <memory>
#include <vector>

namespace quillon
{
class SegmentPeaks;

// The overview of one recording folder's files kept between sessions: one file in the user's cache
// folder per recording folder, named after a hash of its path. Records are only appended (a
// segment a second time, when it changed: the later one counts) and the file is written anew,
// without the records of files gone, when those make up most of it. A record cut off by a crash,
// or a file of another format or folder, is ignored. Never touches the recording folder.
// One thread at a time.
class PeakCache
{
public:
    // No cache at all for an empty cacheFolder or recordingFolder.
    PeakCache (const juce::File& cacheFolder, const juce::File& recordingFolder);

    // What the file holds, by file name: the placed segment (its file inside the recording folder,
    // its size and modification time when it was recorded) with finished peaks.
    using Entries = std::map<juce::String, PlacedSegment>;
    Entries load();

    // Appends records for segments with finished peaks. False when the cache cannot be written.
    bool append (const std::vector<PlacedSegment>& segments);
    // Writes the file anew with just these (say, those still in the folder).
    bool rewrite (const std::vector<PlacedSegment>& segments);

    // Records read by the last load, including those of files changed since.
    int recordsLoaded() const noexcept { return loadedRecords; }
    const juce::File& getFile() const noexcept { return file; }

private:
    bool writeHeader (juce::OutputStream&) const;

    juce::File file;
    juce::String folderPath;
    int loadedRecords = 0;
};
} // namespace quillon
