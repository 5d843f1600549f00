#include "history/PeakCache.h"
#include "history/SegmentPeaks.h"

namespace quillon
{
namespace
{
constexpr int indexMagic = 0x49504851; // "QHPI"
constexpr int fineMagic = 0x46504851;  // "QHPF"
constexpr int version = 2;
// The peaks are stored in this machine's byte order: a cache from another kind is ignored.
constexpr int byteOrderMark = 0x01020304;
// No record of ours comes near this; a larger length is a damaged file.
constexpr juce::uint32 largestRecord = 64u << 20;

void writeText (juce::OutputStream& out, const juce::String& text)
{
    const auto utf8 = text.toUTF8();
    const auto bytes = (int) utf8.sizeInBytes() - 1;
    out.writeInt (bytes);
    out.write (utf8.getAddress(), (size_t) bytes);
}

bool readText (juce::InputStream& in, juce::String& text)
{
    const auto bytes = in.readInt();
    if (bytes < 0 || bytes > in.getNumBytesRemaining())
        return false;
    juce::MemoryBlock utf8;
    in.readIntoMemoryBlock (utf8, bytes);
    text = juce::String::fromUTF8 (static_cast<const char*> (utf8.getData()), (int) utf8.getSize());
    return true;
}

juce::MemoryBlock indexRecordOf (const PlacedSegment& placed, juce::int64 fineOffset, int fineBytes)
{
    const auto& s = placed.segment;
    juce::MemoryOutputStream out;
    writeText (out, s.file.getFileName());
    out.writeInt64 (s.fileBytes);
    out.writeInt64 (s.modifiedMs);
    out.writeInt64 (s.frames);
    out.writeInt64 (s.dataOffset);
    out.writeShort ((short) s.bitsPerSample);
    out.writeByte (s.isFloat ? 1 : 0);
    out.writeByte (s.stamped ? 1 : 0);
    out.writeDouble (placed.sampleRate);
    out.writeShort ((short) placed.numChannels);
    out.writeDouble (placed.startMs);
    writeText (out, placed.originatorReference);
    out.writeInt64 (placed.timeReference);
    out.writeInt64 (fineOffset);
    out.writeInt (fineBytes);
    const auto coarse = s.peaks->serialise (1);
    out.writeInt ((int) coarse.getSize());
    out << coarse;
    return out.getMemoryBlock();
}

std::optional<PeakCache::Entry> parseRecord (const void* data, size_t size, const juce::File& folder)
{
    juce::MemoryInputStream in (data, size, false);
    PeakCache::Entry entry;
    auto& placed = entry.placed;
    auto& s = placed.segment;
    juce::String name;
    if (! readText (in, name) || name.isEmpty() || name.containsAnyOf ("/\\"))
        return std::nullopt;
    s.file = folder.getChildFile (name);
    s.fileBytes = in.readInt64();
    s.modifiedMs = in.readInt64();
    s.frames = in.readInt64();
    s.dataOffset = in.readInt64();
    s.bitsPerSample = in.readShort();
    s.isFloat = in.readByte() != 0;
    s.stamped = in.readByte() != 0;
    placed.sampleRate = in.readDouble();
    placed.numChannels = in.readShort();
    placed.startMs = in.readDouble();
    if (! readText (in, placed.originatorReference))
        return std::nullopt;
    placed.timeReference = in.readInt64();
    entry.fineOffset = in.readInt64();
    entry.fineBytes = in.readInt();
    const auto coarseBytes = in.readInt();
    if (coarseBytes < 0 || coarseBytes != in.getNumBytesRemaining() || s.frames <= 0 || placed.numChannels < 1
        || placed.numChannels > SegmentPeaks::maxChannels || ! (placed.sampleRate >= 1.0) || s.dataOffset < 12
        || entry.fineOffset < 0 || entry.fineBytes < 0)
        return std::nullopt;
    auto peaks = SegmentPeaks::deserialise (static_cast<const char*> (data) + in.getPosition(), (size_t) coarseBytes,
                                            placed.numChannels, s.frames, 1);
    if (peaks == nullptr)
        return std::nullopt;
    s.peaks = std::move (peaks);
    return entry;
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

void PeakCache::writeHeader (juce::OutputStream& out, bool index, juce::int64 pairId) const
{
    out.writeInt (index ? indexMagic : fineMagic);
    out.writeInt (version);
    out.writeInt (byteOrderMark);
    out.writeInt64 (pairId);
    writeText (out, folderPath);
}

bool PeakCache::readHeader (juce::InputStream& in, bool index, juce::int64& pairId) const
{
    juce::String path;
    const bool ours = in.readInt() == (index ? indexMagic : fineMagic) && in.readInt() == version
        && in.readInt() == byteOrderMark;
    if (! ours)
        return false;
    pairId = in.readInt64();
    return readText (in, path) && path == folderPath;
}

std::vector<PeakCache::Entry> PeakCache::load()
{
    std::vector<Entry> entries;
    loadedRecords = 0;
    juce::MemoryBlock bytes;
    if (indexFile == juce::File() || ! indexFile.loadFileAsData (bytes))
        return entries;

    juce::MemoryInputStream in (bytes, false);
    juce::int64 pairId = 0, finePairId = 0;
    if (! readHeader (in, true, pairId))
        return entries;
    {
        juce::FileInputStream fine (fineFile);
        if (! fine.openedOk() || ! readHeader (fine, false, finePairId) || finePairId != pairId)
            return entries; // the two halves were not written together
    }

    const juce::File folder (folderPath);
    while (in.getNumBytesRemaining() >= 4)
    {
        const auto size = (juce::uint32) in.readInt();
        if (size > largestRecord || (juce::int64) size > in.getNumBytesRemaining())
        {
            // Cut off by a crash: the file ends before it, so later records are not lost behind it.
            const auto end = in.getPosition() - 4;
            juce::FileOutputStream out (indexFile);
            if (out.openedOk() && out.setPosition (end))
                out.truncate();
            break;
        }
        const auto* record = static_cast<const char*> (bytes.getData()) + in.getPosition();
        in.skipNextBytes (size);
        ++loadedRecords;
        if (auto entry = parseRecord (record, size, folder))
            entries.push_back (std::move (*entry));
    }
    return entries;
}

std::vector<bool> PeakCache::loadFine (const std::vector<Entry>& entries)
{
    std::vector<bool> loaded (entries.size(), false);
    juce::MemoryBlock bytes;
    if (fineFile == juce::File() || ! fineFile.loadFileAsData (bytes))
        return loaded;
    for (size_t i = 0; i < entries.size(); ++i)
    {
        const auto& e = entries[i];
        if (e.fineOffset + e.fineBytes > (juce::int64) bytes.getSize())
            continue;
        auto peaks = std::const_pointer_cast<SegmentPeaks> (e.placed.segment.peaks);
        loaded[i] = peaks->loadLowerLevels (static_cast<const char*> (bytes.getData()) + e.fineOffset,
                                            (size_t) e.fineBytes, 1);
    }
    return loaded;
}

void PeakCache::writeRecords (juce::OutputStream& index, juce::OutputStream& fine, juce::int64 fineStart,
                              const std::vector<PlacedSegment>& segments) const
{
    auto offset = fineStart;
    for (const auto& placed : segments)
    {
        const auto level = placed.segment.peaks->serialise (0, 1);
        fine << level;
        const auto record = indexRecordOf (placed, offset, (int) level.getSize());
        offset += (juce::int64) level.getSize();
        index.writeInt ((int) record.getSize());
        index << record;
    }
}

bool PeakCache::append (const std::vector<PlacedSegment>& segments)
{
    if (indexFile == juce::File() || segments.empty())
        return indexFile != juce::File();
    // A pair of another format or folder, or none yet: start it anew.
    {
        juce::FileInputStream index (indexFile), fine (fineFile);
        juce::int64 a = 0, b = 0;
        if (! index.openedOk() || ! fine.openedOk() || ! readHeader (index, true, a) || ! readHeader (fine, false, b)
            || a != b)
            return rewrite (segments);
    }
    juce::FileOutputStream fine (fineFile), index (indexFile);
    if (fine.failedToOpen() || index.failedToOpen())
        return false;
    // The finest levels go first: an index record never points past what reached the disk.
    juce::MemoryOutputStream records;
    juce::MemoryOutputStream levels;
    writeRecords (records, levels, fine.getPosition(), segments);
    fine << levels.getMemoryBlock();
    fine.flush();
    if (fine.getStatus().failed())
        return false;
    index << records.getMemoryBlock();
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
        writeHeader (indexOut, true, pairId);
        writeHeader (fineOut, false, pairId);
        writeRecords (indexOut, fineOut, fineOut.getPosition(), segments);
        indexOut.flush();
        fineOut.flush();
        if (indexOut.getStatus().failed() || fineOut.getStatus().failed())
            return false;
    }
    return fine.overwriteTargetFileWithTemporary() && index.overwriteTargetFileWithTemporary();
}
} // namespace quillon
