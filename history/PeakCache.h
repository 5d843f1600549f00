#pragma once

#include "history/FolderScan.h"

#include <memory>
#include <vector>

namespace quillon
{
class SegmentPeaks;

// The overview of one recording folder's files kept between sessions, in the user's cache folder,
// named after a hash of the recording folder's path: an index (each file's placement and its
// coarse levels, all a view of the whole timeline needs: small, read first) and a second file with
// the finest level, read after. Records are only appended (a file a second time, when it changed:
// the later one counts) and both files are written anew, without the records of files gone, when
// those make up most of them. A record cut off by a crash, a file of another format or folder, or
// a pair whose halves do not belong together is ignored. Never touches the recording folder. One
// thread at a time.
class PeakCache
{
public:
    // No cache at all for an empty cacheFolder or recordingFolder.
    PeakCache (const juce::File& cacheFolder, const juce::File& recordingFolder);

    // One file of the recording folder as the index holds it: the placed segment (its size and
    // modification time when it was recorded) with finished peaks of the coarse levels, and where
    // its finest level is.
    struct Entry
    {
        PlacedSegment placed;
        juce::int64 fineOffset = 0;
        int fineBytes = 0;
    };
    // The index read in one go: the last record of each file, oldest first. The coarse levels
    // are read in place, in the index's bytes in memory, which stay as long as any of these peaks.
    std::vector<Entry> load();
    // The finest level of these entries' peaks, read in one go; false for an entry whose level
    // could not be read (its peaks stay coarse only).
    std::vector<bool> loadFine (const std::vector<Entry>& entries);

    // Appends records for segments with finished peaks. False when the cache cannot be written.
    bool append (const std::vector<PlacedSegment>& segments);
    // Writes both files anew with just these (say, those still in the folder).
    bool rewrite (const std::vector<PlacedSegment>& segments);

    // Records read by the last load, including those of files changed since.
    int recordsLoaded() const noexcept { return loadedRecords; }
    const juce::File& getIndexFile() const noexcept { return indexFile; }

private:
    // A file's header: what makes it ours (format, byte order, folder) and the pair's id.
    juce::MemoryBlock headerOf (bool index, juce::int64 pairId) const;
    bool isOurHeader (const void* data, size_t size, bool index, juce::int64& pairId) const;
    bool readHeader (const juce::File&, bool index, juce::int64& pairId) const;
    void recordsOf (const std::vector<PlacedSegment>& segments, juce::int64 fineStart, juce::MemoryBlock& index,
                    juce::MemoryBlock& fine) const;

    juce::File indexFile, fineFile;
    juce::String folderPath;
    int loadedRecords = 0;
};
} // namespace quillon
