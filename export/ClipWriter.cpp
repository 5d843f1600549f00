#include "export/ClipWriter.h"

#include "export/WavPacking.h"
#include "plugin/LoopReader.h"

#include <array>
#include <memory>
#include <new>
#include <vector>

namespace quillon
{
namespace
{
constexpr int streamBufferBytes = 0x8000;

// Reads the frames a piece at a time and hands each to `take` (piece, frames). Only the first
// piece may lose frames to the record line; a later one coming short, or overtaken by the line
// while it was copied, would leave a gap or newer audio inside the clip, so the write fails.
template <typename Take>
bool forEachPiece (LoopReader& reader, AbsoluteRange frames, Take take)
{
    juce::AudioBuffer<float> piece;
    for (juce::int64 at = frames.start; at < frames.end; at += LoopReader::pieceFrames)
    {
        const int wanted = (int) juce::jmin ((juce::int64) LoopReader::pieceFrames, frames.end - at);
        if (! reader.read (at, wanted, piece))
            return false;
        const int n = piece.getNumSamples();
        if (at != frames.start && (n != wanted || reader.overtaken (at)))
            return false;
        if (! take (piece, n))
            return false;
    }
    return true;
}

// The framework's writer, for what the packing does not cover (data of 4 GiB and more). The size
// the file must have once closed, or -1 when it could not be written.
juce::int64 writeThroughFramework (std::unique_ptr<juce::FileOutputStream>& stream, LoopReader& reader,
                                   AbsoluteRange frames, int bitDepth)
{
    juce::WavAudioFormat wav;
    juce::FileOutputStream& output = *stream;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (stream.get(), reader.snapshot().rate, juce::AudioChannelSet::stereo(), bitDepth, {}, 0));
    if (writer == nullptr)
        return -1;
    stream.release(); // the writer owns it now, and closes it when destroyed

    // flush() writes the header and everything buffered.
    const bool complete = forEachPiece (reader, frames,
                                        [&] (const juce::AudioBuffer<float>& piece, int n) {
                                            return writer->writeFromFloatArrays (piece.getArrayOfReadPointers(), 2, n);
                                        })
        && writer->flush() && output.getStatus().wasOk();
    return complete ? output.getPosition() : -1;
}

// Packs each piece into one block and writes it straight through to the file; the header, which
// holds the frame count, goes in last. The size the file must have, or -1.
juce::int64 writePacked (juce::FileOutputStream& stream, LoopReader& reader, AbsoluteRange frames, int bitDepth)
{
    const int frameBytes = bytesPerStereoFrame (bitDepth);
    std::vector<char> bytes ((size_t) LoopReader::pieceFrames * (size_t) frameBytes);
    const std::array<char, wavHeaderBytes> placeholder {};
    if (! stream.write (placeholder.data(), placeholder.size()))
        return -1;

    juce::int64 written = 0;
    const bool complete = forEachPiece (reader, frames, [&] (const juce::AudioBuffer<float>& piece, int n) {
        packStereo (piece.getReadPointer (0), piece.getReadPointer (1), n, bitDepth, bytes.data());
        written += n;
        return stream.write (bytes.data(), (size_t) n * (size_t) frameBytes);
    });
    if (! complete || ! stream.setPosition (0))
        return -1;
    const auto header = stereoWavHeader (reader.snapshot().rate, bitDepth, written);
    if (! stream.write (header.data(), header.size()))
        return -1;
    stream.flush();
    return stream.getStatus().wasOk() ? wavHeaderBytes + written * frameBytes : -1;
}

bool packedFits (AbsoluteRange frames, int bitDepth)
{
    return packsBitDepth (bitDepth)
        && (frames.end - frames.start) * bytesPerStereoFrame (bitDepth) < ((juce::int64) 1 << 32);
}
} // namespace

bool writeWavClip (const juce::File& file, LoopReader& reader, AbsoluteRange frames, int bitDepth)
{
    auto stream = std::make_unique<juce::FileOutputStream> (file, streamBufferBytes);
    if (! stream->openedOk())
        return false;

    juce::int64 expectedBytes = -1;
    try
    {
        expectedBytes = packedFits (frames, bitDepth) ? writePacked (*stream, reader, frames, bitDepth)
                                                      : writeThroughFramework (stream, reader, frames, bitDepth);
    }
    catch (const std::bad_alloc&)
    {
        // The scratch pieces are small, but the export must never throw into the host.
        expectedBytes = -1;
    }
    stream.reset(); // closes the file, unless the framework's writer has closed it already

    // A short write to a full disk may go unreported by the stream, so the size on disk is
    // checked once the file is closed.
    const bool complete = expectedBytes >= 0 && file.getSize() == expectedBytes;
    if (! complete)
        file.deleteFile();
    return complete;
}
} // namespace quillon
