#include "export/ClipWriter.h"

#include "export/FrameSource.h"
#include "wav/WavPacking.h"

#include <array>
#include <future>
#include <memory>
#include <new>
#include <system_error>
#include <vector>

namespace quillon
{
namespace
{
constexpr int streamBufferBytes = 0x8000;
// The packed clip goes out in chunks and one header, each larger than this: every write reaches
// the file at once.
constexpr int packedStreamBufferBytes = 16;

// Reads the frames a piece at a time and hands each to `take` (piece, frames). Only the first
// piece may lose frames (to the loop's record line); a later one coming short, or overtaken
// while it was copied, would leave a gap or newer audio inside the clip, so the write fails.
template <typename Take>
bool forEachPiece (FrameSource& source, AbsoluteRange frames, Take take)
{
    juce::AudioBuffer<float> piece;
    for (juce::int64 at = frames.start; at < frames.end; at += FrameSource::pieceFrames)
    {
        const int wanted = (int) juce::jmin ((juce::int64) FrameSource::pieceFrames, frames.end - at);
        if (! source.read (at, wanted, piece))
            return false;
        const int n = piece.getNumSamples();
        if (at != frames.start && (n != wanted || source.overtaken (at)))
            return false;
        if (! take (piece, n))
            return false;
    }
    return true;
}

// The framework's writer, for what the packing does not cover (data of 4 GiB and more). The size
// the file must have once closed, or -1 when it could not be written.
juce::int64 writeThroughFramework (std::unique_ptr<juce::FileOutputStream>& stream, FrameSource& source,
                                   AbsoluteRange frames, int bitDepth)
{
    juce::WavAudioFormat wav;
    juce::FileOutputStream& output = *stream;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (stream.get(), source.sampleRate(), juce::AudioChannelSet::stereo(), bitDepth, {}, 0));
    if (writer == nullptr)
        return -1;
    stream.release(); // the writer owns it now, and closes it when destroyed

    // flush() writes the header and everything buffered.
    const bool complete = forEachPiece (source, frames,
                                        [&] (const juce::AudioBuffer<float>& piece, int n) {
                                            return writer->writeFromFloatArrays (piece.getArrayOfReadPointers(), 2, n);
                                        })
        && writer->flush() && output.getStatus().wasOk();
    return complete ? output.getPosition() : -1;
}

// Writes chunks of the clip on a thread of its own while the next chunk is packed: the file
// system's copy and the packing take about as long, so the clip is done in about the time of one.
class WriteBehind
{
public:
    explicit WriteBehind (juce::OutputStream& s) : stream (s) {}
    ~WriteBehind() { waitForWrite(); }

    // Waits for the chunk in flight, then writes `bytes` behind the caller's back.
    bool write (const char* data, size_t bytes)
    {
        if (! waitForWrite())
            return false;
        try
        {
            inFlight = std::async (std::launch::async, [this, data, bytes] { return stream.write (data, bytes); });
            return true;
        }
        catch (const std::system_error&)
        {
            return stream.write (data, bytes); // no thread to be had: written here
        }
    }

    // True when every chunk so far was written.
    bool waitForWrite()
    {
        if (inFlight.valid())
            ok = inFlight.get() && ok;
        return ok;
    }

private:
    juce::OutputStream& stream;
    std::future<bool> inFlight;
    bool ok = true;
};

// Packs the pieces into chunks of several and writes each straight through to the file; the
// header, which holds the frame count, goes in last. The size the file must have, or -1.
juce::int64 writePacked (juce::FileOutputStream& stream, FrameSource& source, AbsoluteRange frames, int bitDepth)
{
    constexpr int piecesPerChunk = 4;
    const int frameBytes = bytesPerStereoFrame (bitDepth);
    const size_t pieceBytes = (size_t) FrameSource::pieceFrames * (size_t) frameBytes;
    // A short clip needs one chunk of its own size, the second only when there is a second.
    const auto clipBytes = (size_t) (frames.end - frames.start) * (size_t) frameBytes;
    const size_t chunkBytes = (size_t) piecesPerChunk * pieceBytes;
    // Filled before they are written, so left uninitialised.
    juce::HeapBlock<char, true> chunks[2]; // throws std::bad_alloc when memory is short
    size_t chunkSizes[2] = { juce::jmin (chunkBytes, clipBytes), 0 };
    chunks[0].malloc (chunkSizes[0]);
    const std::array<char, wavHeaderBytes> placeholder {};
    if (! stream.write (placeholder.data(), placeholder.size()))
        return -1;

    juce::int64 written = 0;
    bool complete = false;
    {
        WriteBehind behind (stream); // waits for its last chunk before the chunks go
        int current = 0;
        size_t filled = 0;
        juce::int64 nextPiece = frames.start;
        complete = forEachPiece (source, frames, [&] (const juce::AudioBuffer<float>& piece, int n) {
            packStereo (piece.getReadPointer (0), piece.getReadPointer (1), n, bitDepth, chunks[current].get() + filled);
            filled += (size_t) n * (size_t) frameBytes;
            written += n;
            nextPiece += FrameSource::pieceFrames;
            if (nextPiece >= frames.end || filled + pieceBytes <= chunkSizes[current])
                return true; // the last piece, or room for the next
            const bool queued = behind.write (chunks[current].get(), filled);
            current ^= 1;
            filled = 0;
            if (chunkSizes[current] == 0)
            {
                chunks[current].malloc (chunkBytes);
                chunkSizes[current] = chunkBytes;
            }
            return queued;
        });
        // The last chunk (of a short clip, the only one) is written here: nothing is left to overlap.
        complete = complete && behind.waitForWrite() && (filled == 0 || stream.write (chunks[current].get(), filled));
    }
    if (! complete || ! stream.setPosition (0))
        return -1;
    // Written straight to the file (the stream's buffer is smaller), so a failure shows at once;
    // no flush, which would make the file system commit the whole file to the disk first.
    const auto header = stereoWavHeader (source.sampleRate(), bitDepth, written);
    if (! stream.write (header.data(), header.size()))
        return -1;
    return stream.getStatus().wasOk() ? wavHeaderBytes + written * frameBytes : -1;
}

bool packedFits (AbsoluteRange frames, int bitDepth)
{
    return packsBitDepth (bitDepth)
        && (frames.end - frames.start) * bytesPerStereoFrame (bitDepth) < ((juce::int64) 1 << 32);
}
} // namespace

bool writeWavClip (const juce::File& file, FrameSource& source, AbsoluteRange frames, int bitDepth)
{
    const bool packed = packedFits (frames, bitDepth);
    auto stream = std::make_unique<juce::FileOutputStream> (file, packed ? packedStreamBufferBytes : streamBufferBytes);
    if (! stream->openedOk())
        return false;

    juce::int64 expectedBytes = -1;
    try
    {
        expectedBytes = packed ? writePacked (*stream, source, frames, bitDepth)
                               : writeThroughFramework (stream, source, frames, bitDepth);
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
