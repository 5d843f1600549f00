#include "history/PeakCache.h"
#include "history/SegmentPeaks.h"

namespace quillon
{
namespace
{
constexpr int magic = 0x4b504851; // "QHPK"
constexpr int version = 1;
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

bool readText (juce::MemoryInputStream& in, juce::String& text)
{
    const auto bytes = in.readInt();
    if (bytes < 0 || bytes > in.getNumBytesRemaining())
        return false;
    text = juce::String::fromUTF8 (static_cast<const char*> (in.getData()) + in.getPosition(), bytes);
    in.skipNextBytes (bytes);
    return true;
}

juce::MemoryBlock recordOf (const PlacedSegment& placed)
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
    const auto peaks = s.peaks->serialise();
    out.writeInt ((int) peaks.getSize());
    out << peaks;
    return out.getMemoryBlock();
}

std::optional<PlacedSegment> parseRecord (const void* data, size_t size, const juce::File& folder)
{
    juce::MemoryInputStream in (data, size, false);
    PlacedSegment placed;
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
    const auto peakBytes = in.readInt();
    if (peakBytes < 0 || peakBytes != in.getNumBytesRemaining() || s.frames <= 0 || placed.numChannels < 1
        || placed.numChannels > 64 || ! (placed.sampleRate >= 1.0) || s.dataOffset < 12)
        return std::nullopt;
    auto peaks = SegmentPeaks::deserialise (static_cast<const char*> (data) + in.getPosition(), (size_t) peakBytes,
                                            placed.numChannels, s.frames);
    if (peaks == nullptr)
        return std::nullopt;
    s.peaks = std::move (peaks);
    return placed;
}
} // namespace

PeakCache::PeakCache (const juce::File& cacheFolder, const juce::File& recordingFolder)
    : folderPath (recordingFolder.getFullPathName())
{
    if (cacheFolder != juce::File() && recordingFolder != juce::File())
        file = cacheFolder.getChildFile (juce::String::toHexString (folderPath.hashCode64()) + ".peaks");
}

bool PeakCache::writeHeader (juce::OutputStream& out) const
{
    return out.writeInt (magic) && out.writeInt (version) && out.writeInt (byteOrderMark)
        && (writeText (out, folderPath), true);
}

PeakCache::Entries PeakCache::load()
{
    Entries entries;
    loadedRecords = 0;
    juce::MemoryBlock bytes;
    if (file == juce::File() || ! file.loadFileAsData (bytes))
        return entries;

    juce::MemoryInputStream in (bytes, false);
    juce::String path;
    if (in.readInt() != magic || in.readInt() != version || in.readInt() != byteOrderMark || ! readText (in, path)
        || path != folderPath)
        return entries;

    const juce::File folder (folderPath);
    while (in.getNumBytesRemaining() >= 4)
    {
        const auto size = (juce::uint32) in.readInt();
        if (size > largestRecord || (juce::int64) size > in.getNumBytesRemaining())
        {
            // Cut off by a crash: the file ends before it, so later records are not lost behind it.
            const auto end = in.getPosition() - 4;
            juce::FileOutputStream out (file);
            if (out.openedOk() && out.setPosition (end))
                out.truncate();
            break;
        }
        const auto* record = static_cast<const char*> (bytes.getData()) + in.getPosition();
        in.skipNextBytes (size);
        ++loadedRecords;
        if (auto placed = parseRecord (record, size, folder))
        {
            const auto name = placed->segment.file.getFileName();
            entries.insert_or_assign (name, std::move (*placed));
        }
    }
    return entries;
}

bool PeakCache::append (const std::vector<PlacedSegment>& segments)
{
    if (file == juce::File() || segments.empty())
        return file != juce::File();
    if (! file.getParentDirectory().createDirectory())
        return false;
    // A file of another format or folder, or none yet: start it anew.
    {
        juce::FileInputStream in (file);
        const bool ours = in.openedOk() && in.readInt() == magic && in.readInt() == version
            && in.readInt() == byteOrderMark;
        if (! ours)
            return rewrite (segments);
    }
    juce::FileOutputStream out (file);
    if (out.failedToOpen())
        return false;
    for (const auto& placed : segments)
    {
        const auto record = recordOf (placed);
        out.writeInt ((int) record.getSize());
        out << record;
    }
    out.flush();
    return ! out.getStatus().failed();
}

bool PeakCache::rewrite (const std::vector<PlacedSegment>& segments)
{
    if (file == juce::File() || ! file.getParentDirectory().createDirectory())
        return false;
    // Written aside and moved over the old file, so a crash leaves one or the other whole.
    juce::TemporaryFile temporary (file);
    {
        juce::FileOutputStream out (temporary.getFile());
        if (out.failedToOpen() || ! writeHeader (out))
            return false;
        for (const auto& placed : segments)
        {
            const auto record = recordOf (placed);
            out.writeInt ((int) record.getSize());
            out << record;
        }
        out.flush();
        if (out.getStatus().failed())
            return false;
    }
    return temporary.overwriteTargetFileWithTemporary();
}
} // namespace quillon
