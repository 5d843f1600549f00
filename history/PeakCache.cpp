#include "history/PeakCache.h"
#include "history/SegmentPeaks.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <string_view>
#include <type_traits>

namespace quillon
{
namespace
{
constexpr juce::uint32 indexMagic = 0x49504851; // "QHPI"
constexpr juce::uint32 fineMagic = 0x46504851;  // "QHPF"
// 3: fixed-size record heads, every record 8-byte aligned, so the index is parsed in place.
constexpr juce::uint32 version = 3;
// The records are stored in this machine's byte order: a cache from another kind is ignored.
constexpr juce::uint32 byteOrderMark = 0x01020304;
// No record of ours comes near this; a larger length is a damaged file.
constexpr juce::uint32 largestRecord = 64u << 20;
// Nor a file: 24 hours of 64-channel files make about 70 MB of index, 1 GB of finest levels.
constexpr juce::int64 largestFile = (juce::int64) 4 << 30;

constexpr size_t padded (size_t bytes) noexcept { return (bytes + 7) & ~(size_t) 7; }

// The start of each file: then the recording folder's path (UTF-8), zero-padded to a multiple of
// 8 bytes.
struct HeaderHead
{
    juce::uint32 magic, version, byteOrder, pathBytes;
    juce::int64 pairId;
};
static_assert (sizeof (HeaderHead) == 24 && std::is_trivially_copyable_v<HeaderHead>);

// The start of each index record: then the file's name and the originator reference (UTF-8),
// zero-padded to a multiple of 8 bytes, then the coarse levels' values, padded the same way.
// Records start 8-byte aligned in the file, so the values are read where they lie.
struct RecordHead
{
    juce::uint32 bytes; // the whole record, this included
    juce::uint16 nameBytes, referenceBytes;
    juce::int64 fileBytes, modifiedMs, frames, dataOffset;
    double sampleRate, startMs;
    juce::int64 timeReference, fineOffset;
    juce::int32 fineBytes, coarseBytes;
    juce::int16 bitsPerSample, numChannels;
    juce::uint8 isFloat, stamped, unused[2];
};
static_assert (sizeof (RecordHead) == 88 && std::is_trivially_copyable_v<RecordHead>);

bool readFully (juce::InputStream& in, void* dest, juce::int64 bytes)
{
    auto* out = static_cast<char*> (dest);
    while (bytes > 0)
    {
        const auto got = in.read (out, (int) juce::jmin (bytes, (juce::int64) 1 << 30));
        if (got <= 0)
            return false;
        out += got;
        bytes -= got;
    }
    return true;
}

// A name the scan could list in the folder: no path, nothing a file name cannot hold.
bool isPlainName (const char* text, size_t bytes)
{
    if (bytes == 0 || (text[0] == '.' && (bytes == 1 || (bytes == 2 && text[1] == '.'))))
        return false;
    for (size_t i = 0; i < bytes; ++i)
        if (text[i] == '/' || text[i] == '\\' || text[i] == ':' || text[i] == 0)
            return false;
    return juce::CharPointer_UTF8::isValidString (text, (int) bytes);
}

bool isShownFormat (const RecordHead& head)
{
    const int bits = head.bitsPerSample;
    if (head.isFloat ? bits != 32 : (bits != 16 && bits != 24 && bits != 32))
        return false;
    // Whole frames on disk, as the scan placed them.
    const auto frameBytes = (juce::int64) head.numChannels * bits / 8;
    return head.fileBytes >= head.dataOffset && head.frames <= (head.fileBytes - head.dataOffset) / frameBytes;
}

// One framed record of the index, or nothing for one that does not hold a file we could show.
// `reference` is the originator reference read last: a run's records share its text.
std::optional<PeakCache::Entry> parseRecord (const RecordHead& head, const char* record,
                                             const std::shared_ptr<const void>& owner, std::string_view folderPrefix,
                                             juce::String& reference)
{
    const auto* name = record + sizeof (RecordHead);
    const auto* referenceText = name + head.nameBytes;
    const auto coarseAt = padded (sizeof (RecordHead) + head.nameBytes + head.referenceBytes);
    if (head.coarseBytes < 0 || coarseAt + padded ((size_t) head.coarseBytes) != head.bytes || head.frames <= 0
        || head.numChannels < 1 || head.numChannels > SegmentPeaks::maxChannels
        || ! (head.sampleRate >= 1.0 && std::isfinite (head.sampleRate)) || ! std::isfinite (head.startMs)
        || head.dataOffset < 12 || head.fineOffset < 0 || head.fineBytes < 0 || ! isShownFormat (head)
        || ! isPlainName (name, head.nameBytes)
        || ! juce::CharPointer_UTF8::isValidString (referenceText, head.referenceBytes))
        return std::nullopt;

    PeakCache::Entry entry;
    auto& placed = entry.placed;
    auto& s = placed.segment;
    s.peaks = SegmentPeaks::viewOf (owner, record + coarseAt, (size_t) head.coarseBytes, head.numChannels, head.frames, 1);
    if (s.peaks == nullptr)
        return std::nullopt;
    // The folder's path and the name, in one allocation.
    juce::String path;
    path.preallocateBytes (folderPrefix.size() + head.nameBytes);
    path.appendCharPointer (juce::CharPointer_UTF8 (folderPrefix.data()),
                            juce::CharPointer_UTF8 (folderPrefix.data() + folderPrefix.size()));
    path.appendCharPointer (juce::CharPointer_UTF8 (name), juce::CharPointer_UTF8 (name + head.nameBytes));
    s.file = juce::File::createFileWithoutCheckingPath (path);
    s.fileBytes = head.fileBytes;
    s.modifiedMs = head.modifiedMs;
    s.frames = head.frames;
    s.dataOffset = head.dataOffset;
    s.bitsPerSample = head.bitsPerSample;
    s.isFloat = head.isFloat != 0;
    s.stamped = head.stamped != 0;
    placed.sampleRate = head.sampleRate;
    placed.numChannels = head.numChannels;
    placed.startMs = head.startMs;
    if ((size_t) reference.getNumBytesAsUTF8() != head.referenceBytes
        || std::memcmp (reference.toRawUTF8(), referenceText, head.referenceBytes) != 0)
        reference = juce::String (juce::CharPointer_UTF8 (referenceText),
                                  juce::CharPointer_UTF8 (referenceText + head.referenceBytes));
    placed.originatorReference = reference;
    placed.timeReference = head.timeReference;
    entry.fineOffset = head.fineOffset;
    entry.fineBytes = head.fineBytes;
    return entry;
}

// Eight bytes at a time, each step mixed: enough to tell a folder's names apart.
juce::uint64 hashOf (std::string_view text) noexcept
{
    juce::uint64 hash = text.size();
    for (size_t i = 0; i < text.size(); i += 8)
    {
        juce::uint64 word = 0;
        std::memcpy (&word, text.data() + i, juce::jmin ((size_t) 8, text.size() - i));
        hash = (hash ^ word) * 0x9e3779b97f4a7c15ull;
        hash ^= hash >> 29;
    }
    return hash;
}

juce::int64 newPairId() { return juce::Time::currentTimeMillis() ^ ((juce::int64) juce::Time::getHighResolutionTicks() << 20); }
} // namespace

PeakCache::PeakCache (const juce::File& cacheFolder, const juce::File& recordingFolder)
    : folderPath (recordingFolder.getFullPathName())
{
    if (cacheFolder == juce::File() || recordingFolder == juce::File())
        return;
    const auto base = juce::String::toHexString (folderPath.hashCode64());
    indexFile = cacheFolder.getChildFile (base + ".index");
    fineFile = cacheFolder.getChildFile (base + ".fine");
}

juce::MemoryBlock PeakCache::headerOf (bool index, juce::int64 pairId) const
{
    const auto path = folderPath.toUTF8();
    const auto pathBytes = path.sizeInBytes() - 1;
    juce::MemoryBlock header (padded (sizeof (HeaderHead) + pathBytes), true);
    const HeaderHead head { index ? indexMagic : fineMagic, version, byteOrderMark, (juce::uint32) pathBytes, pairId };
    std::memcpy (header.getData(), &head, sizeof (head));
    std::memcpy (static_cast<char*> (header.getData()) + sizeof (head), path.getAddress(), pathBytes);
    return header;
}

bool PeakCache::isOurHeader (const void* data, size_t size, bool index, juce::int64& pairId) const
{
    // Byte for byte what we would write, but for the pair's id.
    const auto expected = headerOf (index, 0);
    if (size < expected.getSize())
        return false;
    const auto* bytes = static_cast<const char*> (data);
    const auto* ours = static_cast<const char*> (expected.getData());
    if (std::memcmp (bytes, ours, offsetof (HeaderHead, pairId)) != 0
        || std::memcmp (bytes + sizeof (HeaderHead), ours + sizeof (HeaderHead), expected.getSize() - sizeof (HeaderHead))
            != 0)
        return false;
    std::memcpy (&pairId, bytes + offsetof (HeaderHead, pairId), sizeof (pairId));
    return true;
}

bool PeakCache::readHeader (const juce::File& file, bool index, juce::int64& pairId) const
{
    juce::FileInputStream in (file);
    juce::MemoryBlock header (headerOf (index, 0).getSize());
    return in.openedOk() && readFully (in, header.getData(), (juce::int64) header.getSize())
        && isOurHeader (header.getData(), header.getSize(), index, pairId);
}

std::vector<PeakCache::Entry> PeakCache::load()
{
    std::vector<Entry> entries;
    loadedRecords = 0;
    if (indexFile == juce::File())
        return entries;
    juce::FileInputStream in (indexFile);
    const auto size = in.openedOk() ? in.getTotalLength() : 0;
    if (size <= 0 || size > largestFile)
        return entries;
    // 8-byte aligned, like each record in it.
    std::shared_ptr<juce::int64[]> storage (new juce::int64[((size_t) size + 7) / 8]);
    const auto* bytes = reinterpret_cast<const char*> (storage.get());
    juce::int64 pairId = 0, finePairId = 0;
    if (! readFully (in, storage.get(), size) || ! isOurHeader (bytes, (size_t) size, true, pairId)
        || ! readHeader (fineFile, false, finePairId) || finePairId != pairId)
        return entries; // not ours, or the two halves were not written together

    // The records as far as they are whole; what follows (cut off by a crash, or damaged) is cut
    // off the file, so that later records are not lost behind it.
    const auto first = headerOf (true, pairId).getSize();
    auto end = first;
    size_t records = 0;
    for (RecordHead head; (size_t) size - end >= sizeof (head); end += head.bytes, ++records)
    {
        std::memcpy (&head, bytes + end, sizeof (head));
        if (head.bytes < sizeof (head) || head.bytes % 8 != 0 || head.bytes > largestRecord
            || head.bytes > (size_t) size - end)
            break;
    }
    if (end < (size_t) size)
    {
        juce::FileOutputStream out (indexFile);
        if (out.openedOk() && out.setPosition ((juce::int64) end))
            out.truncate();
    }

    const std::shared_ptr<const void> owner (storage, storage.get());
    const auto prefix = juce::File::addTrailingSeparator (folderPath);
    const std::string_view folderPrefix (prefix.toRawUTF8(), prefix.getNumBytesAsUTF8());
    juce::String reference;
    // Each entry's name in the index, hashed: of two records of one file the later counts.
    struct Named
    {
        juce::uint64 hash;
        size_t entry;
        std::string_view name;
    };
    std::vector<Named> names;
    entries.reserve (records);
    names.reserve (records);
    for (auto at = first; at < end; ++loadedRecords)
    {
        RecordHead head;
        std::memcpy (&head, bytes + at, sizeof (head));
        if (auto entry = parseRecord (head, bytes + at, owner, folderPrefix, reference))
        {
            const std::string_view name (bytes + at + sizeof (head), head.nameBytes);
            names.push_back ({ hashOf (name), entries.size(), name });
            entries.push_back (std::move (*entry));
        }
        at += head.bytes;
    }

    std::sort (names.begin(), names.end(), [] (const Named& a, const Named& b) {
        return a.hash != b.hash ? a.hash < b.hash : a.entry < b.entry;
    });
    std::vector<bool> superseded;
    for (size_t i = 1; i < names.size(); ++i)
        for (size_t j = i; j > 0 && names[j - 1].hash == names[i].hash; --j)
            if (names[j - 1].name == names[i].name)
            {
                superseded.resize (entries.size());
                superseded[names[j - 1].entry] = true;
            }
    if (! superseded.empty())
    {
        size_t kept = 0;
        for (size_t i = 0; i < entries.size(); ++i)
            if (! superseded[i])
                entries[kept++] = std::move (entries[i]);
        entries.erase (entries.begin() + (std::ptrdiff_t) kept, entries.end());
    }
    return entries;
}

std::vector<bool> PeakCache::loadFine (const std::vector<Entry>& entries)
{
    std::vector<bool> loaded (entries.size(), false);
    if (fineFile == juce::File())
        return loaded;
    juce::FileInputStream in (fineFile);
    const auto size = in.openedOk() ? in.getTotalLength() : 0;
    juce::MemoryBlock bytes;
    if (size <= 0 || size > largestFile)
        return loaded;
    bytes.setSize ((size_t) size);
    if (! readFully (in, bytes.getData(), size))
        return loaded;
    const auto first = (juce::int64) headerOf (false, 0).getSize();
    for (size_t i = 0; i < entries.size(); ++i)
    {
        const auto& e = entries[i];
        if (e.fineOffset < first || e.fineOffset + e.fineBytes > size)
            continue;
        auto peaks = std::const_pointer_cast<SegmentPeaks> (e.placed.segment.peaks);
        loaded[i] = peaks->loadLowerLevels (static_cast<const char*> (bytes.getData()) + e.fineOffset,
                                            (size_t) e.fineBytes, 1);
    }
    return loaded;
}

void PeakCache::recordsOf (const std::vector<PlacedSegment>& segments, juce::int64 fineStart, juce::MemoryBlock& index,
                           juce::MemoryBlock& fine) const
{
    // Sizes first, so that each file's records are made in one block.
    std::vector<juce::String> names (segments.size());
    size_t indexBytes = 0, fineBytes = 0;
    for (size_t i = 0; i < segments.size(); ++i)
    {
        const auto& placed = segments[i];
        const auto& peaks = placed.segment.peaks;
        const auto name = placed.segment.file.getFileName();
        const auto recordBytes = padded (sizeof (RecordHead) + name.getNumBytesAsUTF8()
                                         + placed.originatorReference.getNumBytesAsUTF8())
            + padded (peaks->serialisedBytes (1, SegmentPeaks::numLevels));
        // A name or reference no file system or stamp has, or a record load would refuse:
        // that file is read again next time.
        if (name.getNumBytesAsUTF8() > 4096 || placed.originatorReference.getNumBytesAsUTF8() > 4096
            || recordBytes > largestRecord)
            continue;
        names[i] = name;
        indexBytes += recordBytes;
        fineBytes += peaks->serialisedBytes (0, 1);
    }
    index.setSize (indexBytes, true);
    fine.setSize (fineBytes, false);

    auto* out = static_cast<char*> (index.getData());
    auto* fineOut = static_cast<char*> (fine.getData());
    auto fineOffset = fineStart;
    for (size_t i = 0; i < segments.size(); ++i)
    {
        if (names[i].isEmpty())
            continue;
        const auto& placed = segments[i];
        const auto& s = placed.segment;
        const auto name = names[i].toUTF8();
        const auto reference = placed.originatorReference.toUTF8();
        RecordHead head {};
        head.nameBytes = (juce::uint16) (name.sizeInBytes() - 1);
        head.referenceBytes = (juce::uint16) (reference.sizeInBytes() - 1);
        const auto coarseAt = padded (sizeof (head) + head.nameBytes + head.referenceBytes);
        head.coarseBytes = (juce::int32) s.peaks->serialisedBytes (1, SegmentPeaks::numLevels);
        head.bytes = (juce::uint32) (coarseAt + padded ((size_t) head.coarseBytes));
        head.fileBytes = s.fileBytes;
        head.modifiedMs = s.modifiedMs;
        head.frames = s.frames;
        head.dataOffset = s.dataOffset;
        head.sampleRate = placed.sampleRate;
        head.startMs = placed.startMs;
        head.timeReference = placed.timeReference;
        head.fineOffset = fineOffset;
        head.fineBytes = (juce::int32) s.peaks->serialisedBytes (0, 1);
        head.bitsPerSample = (juce::int16) s.bitsPerSample;
        head.numChannels = (juce::int16) placed.numChannels;
        head.isFloat = s.isFloat ? 1 : 0;
        head.stamped = s.stamped ? 1 : 0;
        std::memcpy (out, &head, sizeof (head));
        std::memcpy (out + sizeof (head), name.getAddress(), head.nameBytes);
        std::memcpy (out + sizeof (head) + head.nameBytes, reference.getAddress(), head.referenceBytes);
        s.peaks->serialiseInto (out + coarseAt, 1, SegmentPeaks::numLevels);
        out += head.bytes;
        s.peaks->serialiseInto (fineOut, 0, 1);
        fineOut += head.fineBytes;
        fineOffset += head.fineBytes;
    }
}

bool PeakCache::append (const std::vector<PlacedSegment>& segments)
{
    if (indexFile == juce::File() || segments.empty())
        return indexFile != juce::File();
    // A pair of another format or folder, or none yet: start it anew. An index whose end is not
    // a record's (load cuts off what is not) is written anew as well.
    juce::int64 a = 0, b = 0;
    if (! readHeader (indexFile, true, a) || ! readHeader (fineFile, false, b) || a != b || indexFile.getSize() % 8 != 0)
        return rewrite (segments);
    juce::FileOutputStream fine (fineFile), index (indexFile);
    if (fine.failedToOpen() || index.failedToOpen())
        return false;
    // The finest levels go first: an index record never points past what reached the disk.
    juce::MemoryBlock records, levels;
    recordsOf (segments, fine.getPosition(), records, levels);
    fine << levels;
    fine.flush();
    if (fine.getStatus().failed())
        return false;
    index << records;
    index.flush();
    return ! index.getStatus().failed();
}

bool PeakCache::rewrite (const std::vector<PlacedSegment>& segments)
{
    if (indexFile == juce::File() || ! indexFile.getParentDirectory().createDirectory())
        return false;
    // Written aside and moved over the old files, the fine half first; a crash in between leaves
    // halves with different pair ids, which load ignores.
    const auto pairId = newPairId();
    juce::TemporaryFile index (indexFile), fine (fineFile);
    {
        juce::FileOutputStream indexOut (index.getFile()), fineOut (fine.getFile());
        if (indexOut.failedToOpen() || fineOut.failedToOpen())
            return false;
        const auto indexHeader = headerOf (true, pairId), fineHeader = headerOf (false, pairId);
        juce::MemoryBlock records, levels;
        recordsOf (segments, (juce::int64) fineHeader.getSize(), records, levels);
        indexOut << indexHeader << records;
        fineOut << fineHeader << levels;
        indexOut.flush();
        fineOut.flush();
        if (indexOut.getStatus().failed() || fineOut.getStatus().failed())
            return false;
    }
    return fine.overwriteTargetFileWithTemporary() && index.overwriteTargetFileWithTemporary();
}
} // namespace quillon
