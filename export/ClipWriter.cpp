#include "export/ClipWriter.h"

#include "export/ChunkWriter.h"
#include "export/FrameSource.h"
#include "platform/FileSpace.h"
#include "wav/WavPacking.h"

#include <atomic>
#include <memory>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

namespace quillon
{
namespace
{
constexpr int streamBufferBytes = 0x8000;
// Frames per read of the source (512 kB of stereo floats), packed into one chunk of the file:
// a piece is still in the processor's cache when it is packed, and a read of the loop holds its
// storage lock briefly.
constexpr int pieceFrames = 65536;
// Chunks in hand at once: a ring of a few megabytes, enough that a thread kept waiting on a busy
// machine holds up neither the packing nor the writing.
constexpr int chunksInHand = 16;
// The packed clip goes out in chunks and one header, each larger than this: every write reaches
// the file at once.
constexpr int packedStreamBufferBytes = 16;

// Reads the frames [at, at + wanted) into piece. Only the first piece of a clip may lose frames
// (to the loop's record line): a later one coming short, or overtaken while it was copied, would
// leave a gap or newer audio inside the clip, so the write fails. The first piece reaches past
// the frames the record line may be writing, so the later ones start clear of it.
bool readPiece (FrameSource& source, juce::int64 at, int wanted, bool mayComeShort, juce::AudioBuffer<float>& piece)
{
    return source.read (at, wanted, piece)
        && (mayComeShort || (piece.getNumSamples() == wanted && ! source.overtaken (at)));
}

// The framework's writer, for what the packing does not cover (data of 4 GiB and more). The size
// the file must have once closed, or -1 when it could not be written.
juce::int64 writeThroughFramework (std::unique_ptr<juce::FileOutputStream>& stream, FrameSource& source,
                                   AbsoluteRange frames, int bitDepth, const juce::StringPairArray& metadata)
{
    juce::WavAudioFormat wav;
    juce::FileOutputStream& output = *stream;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (stream.get(), source.sampleRate(), juce::AudioChannelSet::stereo(), bitDepth, metadata, 0));
    if (writer == nullptr)
        return -1;
    stream.release(); // the writer owns it now, and closes it when destroyed

    juce::AudioBuffer<float> piece;
    for (juce::int64 at = frames.start; at < frames.end; at += pieceFrames)
    {
        const int wanted = (int) juce::jmin ((juce::int64) pieceFrames, frames.end - at);
        if (! readPiece (source, at, wanted, at == frames.start, piece)
            || ! writer->writeFromFloatArrays (piece.getArrayOfReadPointers(), 2, piece.getNumSamples()))
            return -1;
    }
    // flush() writes the header and everything buffered.
    const bool complete = writer->flush() && output.getStatus().wasOk();
    return complete ? output.getPosition() : -1;
}

// Packs the clip a chunk at a time on two threads, each taking every other chunk, and hands the
// chunks to a writing thread, which copies them to the file in order while the next ones are read
// and packed; the header, which holds the frame count, goes in last. The size the file must have,
// or -1.
juce::int64 writePacked (juce::FileOutputStream& stream, FrameSource& source, AbsoluteRange frames, int bitDepth,
                         const juce::StringPairArray& metadata)
{
    const int frameBytes = bytesPerStereoFrame (bitDepth);
    const juce::int64 clipFrames = frames.end - frames.start;
    const auto chunks = (size_t) ((clipFrames + pieceFrames - 1) / pieceFrames);
    // A short clip needs one chunk of its own size.
    const size_t chunkBytes = (size_t) juce::jmin ((juce::int64) pieceFrames, clipFrames) * (size_t) frameBytes;
    // The header for no frames holds the place of the final one, which differs only in its sizes.
    const auto placeholder = stereoWavHeader (source.sampleRate(), bitDepth, 0, metadata);
    if (placeholder.isEmpty() || ! stream.write (placeholder.getData(), placeholder.getSize()))
        return -1;
    // The whole clip's space first, so the chunks go straight into it; a disk without room for
    // the clip fails it before a byte of audio is written.
    const juce::int64 wholeBytes = (juce::int64) placeholder.getSize() + clipFrames * frameBytes;
    if (! platform::reserveSpace (stream.getFile(), wholeBytes))
        return -1;

    std::atomic<juce::int64> packedFrames { 0 };
    bool complete = false;
    {
        ChunkWriter writer (stream, chunkBytes, (int) juce::jmin ((size_t) chunksInHand, chunks));
        size_t fillers = 2;
        // Fills chunks first, first + fillers, ...: chunk k holds the clip's frames from
        // k * pieceFrames on, read as one piece.
        const auto fill = [&] (size_t first) {
            juce::AudioBuffer<float> piece;
            juce::int64 packed = 0;
            for (size_t k = first; k < chunks; k += fillers)
            {
                char* const chunk = writer.chunkFor (k);
                const juce::int64 at = frames.start + (juce::int64) k * pieceFrames;
                if (chunk == nullptr
                    || ! readPiece (source, at, (int) juce::jmin ((juce::int64) pieceFrames, frames.end - at), k == 0, piece))
                {
                    writer.fail();
                    return;
                }
                const int n = piece.getNumSamples();
                packStereo (piece.getReadPointer (0), piece.getReadPointer (1), n, bitDepth, chunk);
                packed += n;
                writer.filled (k, (size_t) n * (size_t) frameBytes);
            }
            packedFrames += packed;
        };
        const auto fillGuarded = [&] (size_t first) {
            try
            {
                fill (first);
            }
            catch (const std::bad_alloc&)
            {
                writer.fail();
            }
        };

        std::thread helper;
        if (chunks > 1)
        {
            try
            {
                helper = std::thread (fillGuarded, 1);
            }
            catch (const std::system_error&)
            {
                fillers = 1; // no thread to be had: every chunk is packed here
            }
        }
        fillGuarded (0);
        if (helper.joinable())
            helper.join();
        complete = writer.finish (chunks);
    }
    if (! complete || ! stream.setPosition (0))
        return -1;
    // Written straight to the file (the stream's buffer is smaller), so a failure shows at once;
    // no flush, which would make the file system commit the whole file to the disk first.
    const juce::int64 written = packedFrames.load();
    const auto header = stereoWavHeader (source.sampleRate(), bitDepth, written, metadata);
    if (header.getSize() != placeholder.getSize() || ! stream.write (header.getData(), header.getSize()))
        return -1;
    // A clip whose first piece came short ends before the space set aside for it: the truncate
    // gives the rest back.
    const juce::int64 fileBytes = (juce::int64) header.getSize() + written * frameBytes;
    if (fileBytes < wholeBytes && ! (stream.setPosition (fileBytes) && stream.truncate().wasOk()))
        return -1;
    return stream.getStatus().wasOk() ? fileBytes : -1;
}

bool packedFits (AbsoluteRange frames, int bitDepth)
{
    return packsBitDepth (bitDepth)
        && (frames.end - frames.start) * bytesPerStereoFrame (bitDepth) < ((juce::int64) 1 << 32);
}
} // namespace

bool writeWavClip (const juce::File& file, FrameSource& source, AbsoluteRange frames, int bitDepth,
                   const juce::StringPairArray& metadata)
{
    const bool packed = packedFits (frames, bitDepth);
    auto stream = std::make_unique<juce::FileOutputStream> (file, packed ? packedStreamBufferBytes : streamBufferBytes);
    if (! stream->openedOk())
        return false;

    juce::int64 expectedBytes = -1;
    try
    {
        expectedBytes = packed ? writePacked (*stream, source, frames, bitDepth, metadata)
                               : writeThroughFramework (stream, source, frames, bitDepth, metadata);
    }
    catch (const std::bad_alloc&)
    {
        // The pieces and chunks are small, but the export must never throw into the host.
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
