#include "recorder/SegmentWriter.h"
#include "wav/WavPacking.h"

namespace quillon
{
SegmentWriter::SegmentWriter (std::unique_ptr<juce::FileOutputStream> s, double sampleRate, int bitDepth, char* scratch)
    : stream (std::move (s)), rate (sampleRate), bits (bitDepth), packed (scratch)
{
}

std::unique_ptr<SegmentWriter> SegmentWriter::create (std::unique_ptr<juce::FileOutputStream> stream, double sampleRate,
                                                      int bitDepth, const juce::StringPairArray& metadata,
                                                      juce::int64 maxFrames, char* scratch)
{
    // The writer's plain RIFF header holds the data size in 32 bits; past that it writes another.
    const bool packs = packsBitDepth (bitDepth) && maxFrames * bytesPerStereoFrame (bitDepth) < ((juce::int64) 1 << 32);
    if (! packs)
    {
        std::unique_ptr<juce::AudioFormatWriter> made (juce::WavAudioFormat().createWriterFor (
            stream.get(), sampleRate, juce::AudioChannelSet::stereo(), bitDepth, metadata, 0));
        if (made == nullptr)
            return nullptr;
        stream.release(); // the framework's writer owns it now
        std::unique_ptr<SegmentWriter> writer (new SegmentWriter (nullptr, sampleRate, bitDepth, nullptr));
        writer->framework = std::move (made);
        return writer;
    }

    auto header = stereoWavHeader (sampleRate, bitDepth, 0, metadata);
    if (header.isEmpty())
        return nullptr;
    std::unique_ptr<SegmentWriter> writer (new SegmentWriter (std::move (stream), sampleRate, bitDepth, scratch));
    writer->writeFailed = ! writer->stream->write (header.getData(), header.getSize());
    writer->header = std::move (header);
    return writer;
}

SegmentWriter::~SegmentWriter()
{
    if (stream != nullptr && framesStated != framesWritten)
        flush();
}

bool SegmentWriter::write (const float* left, const float* right, int n)
{
    if (framework != nullptr)
    {
        const float* channels[] = { left, right };
        return framework->writeFromFloatArrays (channels, 2, n);
    }
    if (writeFailed)
        return false;

    const auto bytes = (size_t) n * (size_t) bytesPerStereoFrame (bits);
    packStereo (left, right, n, bits, packed);
    if (! stream->write (packed, bytes))
    {
        writeFailed = true;
        return false;
    }
    framesWritten += n;
    return true;
}

void SegmentWriter::flush()
{
    if (framework != nullptr)
    {
        framework->flush();
        return;
    }

    // The writer's own rewrite: back to the header (which hands the buffered frames to the system
    // first), the header with the new sizes, then back after the frames (which hands it over).
    const auto end = stream->getPosition();
    stateStereoWavFrames (header, bits, framesWritten);
    if (stream->setPosition (0))
    {
        stream->write (header.getData(), header.getSize());
        stream->setPosition (end);
    }
    framesStated = framesWritten;
}
} // namespace quillon
