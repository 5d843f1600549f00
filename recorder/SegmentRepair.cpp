#include "recorder/SegmentRepair.h"
#include "platform/SegmentLocks.h"
#include "wav/WavPacking.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <optional>

namespace quillon
{
namespace
{
void putLittleEndian32 (juce::uint8* bytes, juce::uint32 value)
{
    for (int i = 0; i < 4; ++i)
        bytes[i] = (juce::uint8) (value >> (8 * i));
}

// The largest size a RIFF chunk can state.
constexpr juce::int64 maxChunkBytes = 0xffffffffLL;

struct ChunkHeader
{
    char id[4];
    juce::int64 size; // of the chunk's body
};

std::optional<ChunkHeader> chunkAt (const platform::ExclusiveFile& file, juce::int64 position)
{
    juce::uint8 bytes[8];
    if (! file.read (position, bytes, sizeof (bytes)))
        return std::nullopt;
    ChunkHeader chunk;
    std::memcpy (chunk.id, bytes, 4);
    chunk.size = (juce::int64) juce::ByteOrder::littleEndianInt (bytes + 4);
    return chunk;
}

bool isChunkId (const char* id)
{
    for (int i = 0; i < 4; ++i)
        if (id[i] < 0x20 || id[i] > 0x7e)
            return false;
    return true;
}

// Whether chunks follow one another from `position` to the end of the file exactly: then what
// lies after the data chunk is metadata, not audio its header missed.
bool onlyChunksFollow (const platform::ExclusiveFile& file, juce::int64 position, juce::int64 fileSize)
{
    while (position < fileSize)
    {
        const auto chunk = chunkAt (file, position);
        if (! chunk || ! isChunkId (chunk->id))
            return false;
        position += 8 + chunk->size + (chunk->size & 1);
    }
    return position == fileSize;
}

// The frame size of the formats the recorder writes (stereo 16- or 24-bit PCM, 32-bit float,
// plain or extensible), or 0 for any other format chunk.
int frameBytesOfSegmentFormat (const platform::ExclusiveFile& file, juce::int64 body, juce::int64 size)
{
    juce::uint8 fmt[40] = {};
    if (size < 16 || ! file.read (body, fmt, (size_t) juce::jmin (size, (juce::int64) sizeof (fmt))))
        return 0;
    auto tag = juce::ByteOrder::littleEndianShort (fmt);
    const auto channels = juce::ByteOrder::littleEndianShort (fmt + 2);
    const auto blockAlign = juce::ByteOrder::littleEndianShort (fmt + 12);
    const auto bits = juce::ByteOrder::littleEndianShort (fmt + 14);
    if (tag == 0xfffe) // WAVE_FORMAT_EXTENSIBLE: the sub-format's first two bytes are the tag
        tag = size >= 40 ? juce::ByteOrder::littleEndianShort (fmt + 24) : 0;
    const bool ours = channels == 2 && blockAlign == 2 * bits / 8
        && ((tag == 1 && (bits == 16 || bits == 24)) || (tag == 3 && bits == 32));
    return ours ? blockAlign : 0;
}
} // namespace

void keepOnlyFramesOnDisk (const juce::File& file, double sampleRate, int bitsPerSample,
                           const juce::StringPairArray& metadata)
{
    const auto dataStart = (juce::int64) stereoWavHeader (sampleRate, bitsPerSample, 0, metadata).getSize();
    if (dataStart == 0)
        return;

    const juce::int64 bytesPerFrame = bytesPerStereoFrame (bitsPerSample);
    const juce::int64 size = file.getSize();
    const juce::int64 frames = size > dataStart ? (size - dataStart) / bytesPerFrame : 0;
    const juce::int64 dataBytes = frames * bytesPerFrame;
    if (frames == 0 || dataBytes > 0xffffffffLL - dataStart)
    {
        if (frames == 0)
            file.deleteFile();
        return;
    }

    const auto header = stereoWavHeader (sampleRate, bitsPerSample, frames, metadata);
    juce::FileOutputStream out (file);
    if (out.failedToOpen())
        return;
    out.setPosition (dataStart + dataBytes);
    out.truncate();
    out.setPosition (0);
    out.write (header.getData(), header.getSize());
    out.flush();
}
} // namespace quillon

namespace quillon
{
HeaderMend mendSegmentHeader (const juce::File& path)
{
    const auto file = platform::ExclusiveFile::open (path);
    if (file == nullptr)
        return HeaderMend::leftAlone;

    const auto fileSize = file->size();
    juce::uint8 riff[12];
    if (fileSize < 12 || ! file->read (0, riff, sizeof (riff)) || std::memcmp (riff, "RIFF", 4) != 0
        || std::memcmp (riff + 8, "WAVE", 4) != 0)
        return HeaderMend::leftAlone;

    // The chunks up to the data chunk, which the recorder's files end with.
    int frameBytes = 0;
    juce::int64 dataStart = 0, statedDataBytes = 0;
    for (juce::int64 position = 12; dataStart == 0;)
    {
        const auto chunk = chunkAt (*file, position);
        if (! chunk || ! isChunkId (chunk->id))
            return HeaderMend::leftAlone;
        const auto body = position + 8;
        if (std::memcmp (chunk->id, "data", 4) == 0)
        {
            dataStart = body;
            statedDataBytes = chunk->size;
        }
        else if (std::memcmp (chunk->id, "fmt ", 4) == 0)
            frameBytes = frameBytesOfSegmentFormat (*file, body, chunk->size);
        // Any other chunk before the audio must lie wholly inside the file.
        else if (body + chunk->size > fileSize)
            return HeaderMend::leftAlone;
        position = body + chunk->size + (chunk->size & 1);
    }
    if (frameBytes == 0)
        return HeaderMend::leftAlone;

    const auto statedEnd = dataStart + statedDataBytes;
    if (statedEnd < fileSize && onlyChunksFollow (*file, statedEnd + (statedDataBytes & 1), fileSize))
        return HeaderMend::leftAlone;

    const auto frames = (fileSize - dataStart) / frameBytes;
    const auto dataBytes = frames * frameBytes; // even: every frame size here is
    const auto riffBytes = dataStart - 8 + dataBytes;
    if (riffBytes > maxChunkBytes)
        return HeaderMend::leftAlone;

    // A killed writer leaves the space set aside for the rest of its segment too, whether or not
    // its header was up to date.
    file->releaseSpacePastEnd();
    const auto statedRiffBytes = (juce::int64) juce::ByteOrder::littleEndianInt (riff + 4);
    if (statedDataBytes == dataBytes && statedRiffBytes == riffBytes && fileSize == dataStart + dataBytes)
        return HeaderMend::consistent;

    // The sizes go last, once the file ends where they say.
    juce::uint8 size[4];
    if (fileSize > dataStart + dataBytes && ! file->truncate (dataStart + dataBytes))
        return HeaderMend::leftAlone;
    putLittleEndian32 (size, (juce::uint32) dataBytes);
    if (! file->write (dataStart - 4, size, sizeof (size)))
        return HeaderMend::leftAlone;
    putLittleEndian32 (size, (juce::uint32) riffBytes);
    if (! file->write (4, size, sizeof (size)))
        return HeaderMend::leftAlone;
    return HeaderMend::mended;
}
} // namespace quillon
