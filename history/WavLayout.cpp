#include "history/WavLayout.h"

#include <cstring>

namespace quillon
{
namespace
{
struct Chunk
{
    char id[4];
    juce::int64 size;
};

bool readAt (juce::FileInputStream& in, juce::int64 position, void* dest, int bytes)
{
    return in.setPosition (position) && in.read (dest, bytes) == bytes;
}

std::optional<Chunk> chunkAt (juce::FileInputStream& in, juce::int64 position)
{
    juce::uint8 bytes[8];
    if (! readAt (in, position, bytes, 8))
        return std::nullopt;
    Chunk chunk;
    std::memcpy (chunk.id, bytes, 4);
    chunk.size = (juce::int64) juce::ByteOrder::littleEndianInt (bytes + 4);
    for (char c : chunk.id)
        if (c < 0x20 || c > 0x7e)
            return std::nullopt;
    return chunk;
}

bool isId (const Chunk& chunk, const char* id) { return std::memcmp (chunk.id, id, 4) == 0; }

juce::int64 nextChunk (juce::int64 position, const Chunk& chunk) { return position + 8 + chunk.size + (chunk.size & 1); }

// A fixed-width text field of the bext chunk (not necessarily terminated).
juce::String fixedText (const juce::uint8* field, size_t width)
{
    size_t length = 0;
    while (length < width && field[length] != 0)
        ++length;
    return juce::String::fromUTF8 (reinterpret_cast<const char*> (field), (int) length);
}

bool readFormat (juce::FileInputStream& in, juce::int64 body, juce::int64 size, WavLayout& layout)
{
    juce::uint8 fmt[40] = {};
    if (size < 16 || ! readAt (in, body, fmt, (int) juce::jmin (size, (juce::int64) sizeof (fmt))))
        return false;
    auto tag = juce::ByteOrder::littleEndianShort (fmt);
    const int channels = juce::ByteOrder::littleEndianShort (fmt + 2);
    const auto rate = juce::ByteOrder::littleEndianInt (fmt + 4);
    const int blockAlign = juce::ByteOrder::littleEndianShort (fmt + 12);
    const int bits = juce::ByteOrder::littleEndianShort (fmt + 14);
    if (tag == 0xfffe) // WAVE_FORMAT_EXTENSIBLE: the sub-format's first two bytes are the tag
        tag = size >= 40 ? juce::ByteOrder::littleEndianShort (fmt + 24) : 0;
    const bool pcm = tag == 1 && (bits == 16 || bits == 24 || bits == 32);
    const bool floats = tag == 3 && bits == 32;
    if (! (pcm || floats) || channels < 1 || channels > 64 || rate == 0 || blockAlign != channels * bits / 8)
        return false;
    layout.numChannels = channels;
    layout.sampleRate = (double) rate;
    layout.bitsPerSample = bits;
    layout.isFloat = floats;
    return true;
}

void readBext (juce::FileInputStream& in, juce::int64 body, juce::int64 size, WavLayout& layout)
{
    // Description 256, originator 32, originator reference 32, date 10, time 8, time reference 8.
    juce::uint8 bext[346];
    if (size < (juce::int64) sizeof (bext) || ! readAt (in, body, bext, (int) sizeof (bext)))
        return;
    layout.hasBext = true;
    layout.originator = fixedText (bext + 256, 32);
    layout.originatorReference = fixedText (bext + 288, 32);
    layout.originationDate = fixedText (bext + 320, 10);
    layout.originationTime = fixedText (bext + 330, 8);
    layout.timeReference = (juce::int64) ((juce::uint64) juce::ByteOrder::littleEndianInt (bext + 338)
                                          | ((juce::uint64) juce::ByteOrder::littleEndianInt (bext + 342) << 32));
}
} // namespace

std::optional<WavLayout> readWavLayout (const juce::File& file)
{
    juce::FileInputStream in (file);
    if (in.failedToOpen())
        return std::nullopt;
    const auto fileSize = in.getTotalLength();
    juce::uint8 riff[12];
    if (! readAt (in, 0, riff, 12) || std::memcmp (riff, "RIFF", 4) != 0 || std::memcmp (riff + 8, "WAVE", 4) != 0)
        return std::nullopt;

    WavLayout layout;
    bool haveFormat = false;
    juce::int64 statedDataBytes = -1;
    // Chunks up to the data chunk (where the recorder's files end), and any that follow it.
    for (juce::int64 position = 12; position + 8 <= fileSize;)
    {
        const auto chunk = chunkAt (in, position);
        if (! chunk)
            break;
        const auto body = position + 8;
        if (isId (*chunk, "fmt "))
            haveFormat = readFormat (in, body, chunk->size, layout);
        else if (isId (*chunk, "bext"))
            readBext (in, body, chunk->size, layout);
        else if (isId (*chunk, "data") && statedDataBytes < 0)
        {
            layout.dataOffset = body;
            statedDataBytes = chunk->size;
        }
        position = nextChunk (position, *chunk);
        // A data chunk whose stated end lies past the file is the last one: what follows its
        // start up to the end of the file is audio.
        if (position > fileSize)
            break;
    }
    if (! haveFormat || statedDataBytes < 0)
        return std::nullopt;

    const auto onDisk = fileSize - layout.dataOffset;
    // The stated size holds when it fits the file and chunks (or nothing) follow it; a header not
    // yet brought up to date states less than the file holds, one cut short more.
    auto dataBytes = onDisk;
    if (statedDataBytes == onDisk)
        dataBytes = statedDataBytes;
    else if (statedDataBytes < onDisk)
    {
        juce::int64 position = layout.dataOffset + statedDataBytes + (statedDataBytes & 1);
        while (position < fileSize)
        {
            const auto chunk = chunkAt (in, position);
            if (! chunk)
                break;
            position = nextChunk (position, *chunk);
        }
        if (position == fileSize)
            dataBytes = statedDataBytes;
    }
    layout.frames = dataBytes / layout.frameBytes();
    return layout;
}
} // namespace quillon
