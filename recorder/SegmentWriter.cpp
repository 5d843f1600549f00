/*
 * Writes stereo float audio to a WAV file by one of two routes that create picks. A non-null
 * framework marks the route where JUCE's writer does the work. On the other, write packs frames
 * into the scratch block, writePacked passes them to the stream and counts them, and flush
 * rewrites the header at the start with that count. Once writeFailed is set it stays set, and no
 * more frames go out.
 */
#include "recorder/SegmentWriter.h"
#include "wav/WavPacking.h"

namespace quillon
{
SegmentWriter::SegmentWriter (std::unique_ptr<juce::FileOutputStream> s, double sampleRate, int bitDepth, char* scratch,
                              int scratchFrames)
    : stream (std::move (s)), output (stream.get()), rate (sampleRate), bits (bitDepth), packed (scratch), packCapacity (scratchFrames)
{
}

std::unique_ptr<SegmentWriter> SegmentWriter::create (std::unique_ptr<juce::FileOutputStream> stream, double sampleRate,
                                                      int bitDepth, const juce::StringPairArray& metadata,
                                                      juce::int64 maxFrames, char* scratch, int scratchFrames)
{
    // The writer's plain RIFF header holds the data size in 32 bits; past that it writes another.
    const bool packs = packsBitDepth (bitDepth) && maxFrames * bytesPerStereoFrame (bitDepth) < ((juce::int64) 1 << 32);
    // The bound is strict: with 4-byte frames, a maxFrames of 1 << 30 comes to exactly 4 GiB and
    // already takes the framework's route.
    if (! packs)
    {
        std::unique_ptr<juce::AudioFormatWriter> made (juce::WavAudioFormat().createWriterFor (
            stream.get(), sampleRate, juce::AudioChannelSet::stereo(), bitDepth, metadata, 0));
        if (made == nullptr)
            return nullptr;
        // Released only after the null check: on failure `stream` still owns the file and closes
        // it, on success two owners would delete it twice.
        auto* const output = stream.release(); // the framework's writer owns it now
        std::unique_ptr<SegmentWriter> writer (new SegmentWriter (nullptr, sampleRate, bitDepth, nullptr, 0));
        writer->framework = std::move (made);
        writer->output = output;
        return writer;
    }

    auto header = stereoWavHeader (sampleRate, bitDepth, 0, metadata);
    if (header.isEmpty())
        return nullptr;
    std::unique_ptr<SegmentWriter> writer (new SegmentWriter (std::move (stream), sampleRate, bitDepth, scratch, scratchFrames));
    // A failed header write still yields a writer; its first write then returns false.
    writer->writeFailed = ! writer->stream->write (header.getData(), header.getSize());
    writer->header = std::move (header);
    return writer;
}

SegmentWriter::~SegmentWriter()
{
    // The framework's route leaves stream null, so its own writer finishes the file. Otherwise a
    // flush is due only if frames are packed or the header's count is behind.
    if (stream != nullptr && (packedFrames > 0 || framesStated != framesWritten))
        flush();
}

bool SegmentWriter::write (const float* left, const float* right, int n)
{
    if (framework != nullptr)
    {
        const float* channels[] = { left, right };
        return framework->writeFromFloatArrays (channels, 2, n);
    }

    const auto frameBytes = (size_t) bytesPerStereoFrame (bits);
    while (n > 0 && ! writeFailed)
    {
        // With a capacity of 4096 and 4000 frames packed, 200 new frames split into 96, which fill
        // the block and send it out, and 104 that stay packed. The loop needs a capacity above
        // zero to advance.
        const int piece = juce::jmin (n, packCapacity - packedFrames);
        packStereo (left, right, piece, bits, packed + (size_t) packedFrames * frameBytes);
        packedFrames += piece;
        left += piece;
        right += piece;
        n -= piece;
        if (packedFrames == packCapacity)
            writePacked();
    }
    return ! writeFailed;
}

bool SegmentWriter::writePacked()
{
    if (framework != nullptr || packedFrames == 0 || writeFailed)
        return ! writeFailed;

    const auto bytes = (size_t) packedFrames * (size_t) bytesPerStereoFrame (bits);
    if (stream->write (packed, bytes))
        framesWritten += packedFrames;
    else
        writeFailed = true;
    // Emptied after a failure too; framesWritten then leaves the dropped frames out.
    packedFrames = 0;
    return ! writeFailed;
}

juce::int64 SegmentWriter::fileBytesFor (juce::int64 frames) const noexcept
{
    return framework != nullptr ? 0 : (juce::int64) header.getSize() + frames * bytesPerStereoFrame (bits);
}

bool SegmentWriter::flush()
{
    if (framework != nullptr)
        return framework->flush() && output->getStatus().wasOk();

    // The result can be ignored here because writeFailed is tested at the end.
    writePacked();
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
    return ! writeFailed && stream->getStatus().wasOk();
}
} // namespace quillon
