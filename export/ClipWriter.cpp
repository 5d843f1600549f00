#include "export/ClipWriter.h"

#include "export/FrameSource.h"
#include "export/PositionedWrites.h"
#include "platform/FileSpace.h"
#include "wav/WavPacking.h"

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

namespace quillon
{
namespace
{
constexpr int streamBufferBytes = 0x8000;
// Frames per read of the source (512 kB of stereo floats): a piece is still in the processor's
// cache when it is packed, and a read of the loop holds its storage lock briefly.
constexpr int pieceFrames = 65536;
// Pieces packed one after another into a chunk, which goes to the file in one write of 1 to
// 2 MB: the file system copies writes that large into the page cache markedly faster than writes
// of a few hundred kilobytes.
constexpr int piecesPerChunk = 4;
constexpr juce::int64 chunkFrames = (juce::int64) pieceFrames * piecesPerChunk;
// Threads that read, pack and write chunks, the calling thread among them: while one writes (the
// file system lets one writer in at a time), the others read and pack, so the file is written
// without a pause even when one of them is kept waiting for a processor.
constexpr size_t packingThreads = 4;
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

// One packing thread's own piece and chunk, had before it packs: the chunk goes to the file from
// the cache of the processor that packed it.
struct Packer
{
    Packer (juce::int64 clipFrames, int frameBytes)
        : piece (2, (int) juce::jmin ((juce::int64) pieceFrames, clipFrames)),
          chunk ((size_t) juce::jmin (chunkFrames, clipFrames) * (size_t) frameBytes)
    {
    }

    juce::AudioBuffer<float> piece;
    juce::HeapBlock<char> chunk;
};

// How many frames the clip's first piece came short by, once it is read: it places every later
// chunk in the file, so a thread that packed one waits for it before it writes.
class FirstPieceShortfall
{
public:
    // The first settling counts; the waiting threads go on.
    void settle (juce::int64 frames)
    {
        {
            const std::lock_guard<std::mutex> held (lock);
            if (value < 0)
                value = frames;
        }
        settled.notify_all();
    }

    juce::int64 wait()
    {
        std::unique_lock<std::mutex> held (lock);
        settled.wait (held, [this] { return value >= 0; });
        return value;
    }

private:
    std::mutex lock;
    std::condition_variable settled;
    juce::int64 value = -1;
};

// Packs the clip a chunk at a time on several threads, each taking the next chunk not yet taken,
// reading and packing its pieces and writing it at its own place in the file; the header, which
// holds the frame count, goes in last. The size the file must have, or -1.
juce::int64 writePacked (juce::FileOutputStream& stream, FrameSource& source, AbsoluteRange frames, int bitDepth,
                         const juce::StringPairArray& metadata)
{
    const int frameBytes = bytesPerStereoFrame (bitDepth);
    const juce::int64 clipFrames = frames.end - frames.start;
    const auto chunks = (size_t) ((clipFrames + chunkFrames - 1) / chunkFrames);
    // The header for no frames holds the place of the final one, which differs only in its sizes.
    const auto placeholder = stereoWavHeader (source.sampleRate(), bitDepth, 0, metadata);
    if (placeholder.isEmpty() || ! stream.write (placeholder.getData(), placeholder.getSize()))
        return -1;
    // The whole clip's space first, so the chunks go straight into it; a disk without room for
    // the clip fails it before a byte of audio is written.
    const auto headerBytes = (juce::int64) placeholder.getSize();
    const juce::int64 wholeBytes = headerBytes + clipFrames * frameBytes;
    if (! platform::reserveSpace (stream.getFile(), wholeBytes))
        return -1;

    Packer first (clipFrames, frameBytes);
    PositionedWrites file (stream);
    FirstPieceShortfall shortfall;
    std::atomic<size_t> nextChunk { 1 }; // chunk 0 is the calling thread's
    std::atomic<juce::int64> packedFrames { 0 };

    // Chunk k holds the clip's frames from k * chunkFrames on, read a piece at a time; the clip's
    // first piece settles the shortfall. The frames packed, or -1.
    const auto fill = [&] (Packer& packer, size_t k) -> juce::int64 {
        const juce::int64 begin = frames.start + (juce::int64) k * chunkFrames;
        const juce::int64 end = juce::jmin (begin + chunkFrames, frames.end);
        juce::int64 packed = 0;
        for (juce::int64 at = begin; at < end; at += pieceFrames)
        {
            const int wanted = (int) juce::jmin ((juce::int64) pieceFrames, end - at);
            if (! readPiece (source, at, wanted, at == frames.start, packer.piece))
                return -1;
            const int n = packer.piece.getNumSamples();
            if (at == frames.start)
                shortfall.settle (wanted - n);
            packStereo (packer.piece.getReadPointer (0), packer.piece.getReadPointer (1), n, bitDepth,
                        packer.chunk.get() + packed * frameBytes);
            packed += n;
        }
        return packed;
    };
    const auto pack = [&] (Packer& packer, size_t k) {
        const juce::int64 n = fill (packer, k);
        if (n < 0)
        {
            file.fail();
            return false;
        }
        const juce::int64 position = headerBytes + ((juce::int64) k * chunkFrames - (k == 0 ? 0 : shortfall.wait())) * frameBytes;
        if (! file.write (position, packer.chunk.get(), (size_t) n * (size_t) frameBytes))
            return false;
        packedFrames += n;
        return true;
    };
    const auto packGuarded = [&] (Packer& packer, bool withFirst) {
        try
        {
            if (withFirst && ! pack (packer, 0))
                return;
            for (size_t k; ! file.hasFailed() && (k = nextChunk++) < chunks;)
                if (! pack (packer, k))
                    return;
        }
        catch (const std::bad_alloc&)
        {
            file.fail(); // a chunk taken and lost
        }
    };
    // A helper without memory for a piece and chunk of its own takes no chunk: the others pack
    // them all.
    const auto help = [&] {
        std::unique_ptr<Packer> own;
        try
        {
            own = std::make_unique<Packer> (clipFrames, frameBytes);
        }
        catch (const std::bad_alloc&)
        {
            return;
        }
        packGuarded (*own, false);
    };

    std::vector<std::thread> helpers;
    try
    {
        helpers.reserve (packingThreads - 1);
        for (size_t h = 1; h < packingThreads && h < chunks; ++h)
            helpers.emplace_back (help);
    }
    catch (const std::exception&)
    {
        // Fewer threads to be had (or none): the chunks are shared among those there are.
    }
    // The first chunk here, while the helpers read theirs; when it fails before its first piece
    // is read, the helpers waiting to write find the writing ended.
    packGuarded (first, true);
    shortfall.settle (0);
    for (auto& helper : helpers)
        helper.join();
    const juce::int64 lost = shortfall.wait();
    const juce::int64 written = packedFrames.load();
    if (file.hasFailed() || written != clipFrames - lost || ! stream.setPosition (0))
        return -1;

    // Written straight to the file (the stream's buffer is smaller), so a failure shows at once;
    // no flush, which would make the file system commit the whole file to the disk first.
    const auto header = stereoWavHeader (source.sampleRate(), bitDepth, written, metadata);
    if (header.getSize() != placeholder.getSize() || ! stream.write (header.getData(), header.getSize()))
        return -1;
    // A clip whose first piece came short ends before the space set aside for it: the truncate
    // gives the rest back.
    const juce::int64 fileBytes = headerBytes + written * frameBytes;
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
