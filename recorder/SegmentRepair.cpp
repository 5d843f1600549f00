#include "recorder/SegmentRepair.h"

#include <juce_audio_formats/juce_audio_formats.h>

namespace quillon
{
namespace
{
// The header the framework's writer gives a file of this format that holds no frames.
juce::MemoryBlock emptyHeader (double sampleRate, int bitsPerSample)
{
    juce::MemoryBlock header;
    std::unique_ptr<juce::AudioFormatWriter> writer (juce::WavAudioFormat().createWriterFor (
        new juce::MemoryOutputStream (header, false), sampleRate, juce::AudioChannelSet::stereo(), bitsPerSample, {}, 0));
    if (writer == nullptr)
        return {};
    writer.reset();
    return header;
}

bool hasTag (const juce::MemoryBlock& block, size_t offset, const char* tag)
{
    return block.getSize() >= offset + 4 && std::memcmp (static_cast<const char*> (block.getData()) + offset, tag, 4) == 0;
}

void putLittleEndian32 (juce::MemoryBlock& block, size_t offset, juce::uint32 value)
{
    auto* bytes = static_cast<juce::uint8*> (block.getData()) + offset;
    for (int i = 0; i < 4; ++i)
        bytes[i] = (juce::uint8) (value >> (8 * i));
}
} // namespace

void keepOnlyFramesOnDisk (const juce::File& file, double sampleRate, int bitsPerSample)
{
    auto header = emptyHeader (sampleRate, bitsPerSample);
    const auto dataStart = header.getSize();
    // The plain RIFF layout ends with the data chunk's tag and size, right before the audio.
    if (! hasTag (header, 0, "RIFF") || dataStart < 12 || ! hasTag (header, dataStart - 8, "data"))
        return;

    const juce::int64 bytesPerFrame = 2 * bitsPerSample / 8;
    const juce::int64 size = file.getSize();
    const juce::int64 frames = size > (juce::int64) dataStart ? (size - (juce::int64) dataStart) / bytesPerFrame : 0;
    const juce::int64 dataBytes = frames * bytesPerFrame;
    if (frames == 0 || dataBytes > 0xffffffffLL - (juce::int64) dataStart)
    {
        if (frames == 0)
            file.deleteFile();
        return;
    }

    putLittleEndian32 (header, 4, (juce::uint32) ((juce::int64) dataStart - 8 + dataBytes));
    putLittleEndian32 (header, dataStart - 4, (juce::uint32) dataBytes);

    juce::FileOutputStream out (file);
    if (out.failedToOpen())
        return;
    out.setPosition ((juce::int64) dataStart + dataBytes);
    out.truncate();
    out.setPosition (0);
    out.write (header.getData(), header.getSize());
    out.flush();
}
} // namespace quillon
