#include "export/ClipWriter.h"

#include "plugin/LoopReader.h"

#include <limits>
#include <memory>
#include <new>
#include <vector>

namespace quillon
{
namespace
{
constexpr int streamBufferBytes = 0x8000;

// The framework writer's own float-to-integer rule (full scale to the 32-bit range, rounded to
// nearest, clipped), applied to a whole piece: the writer then takes integer pieces big enough to
// go to the disk in one write, instead of converting and writing a few kilobytes at a time.
void toInt32 (const float* source, int* dest, int n) noexcept
{
    constexpr int lowest = std::numeric_limits<int>::min(), highest = std::numeric_limits<int>::max();
    for (int k = 0; k < n; ++k)
    {
        const double s = source[k];
        dest[k] = s <= -1.0 ? lowest : s >= 1.0 ? highest
                                                : juce::roundToInt ((double) highest * s);
    }
}

bool writeFrames (juce::AudioFormatWriter& writer, LoopReader& reader, AbsoluteRange frames)
{
    juce::AudioBuffer<float> piece;
    std::vector<int> integers (writer.isFloatingPoint() ? 0 : (size_t) LoopReader::pieceFrames * 2);
    for (juce::int64 at = frames.start; at < frames.end; at += LoopReader::pieceFrames)
    {
        const int wanted = (int) juce::jmin ((juce::int64) LoopReader::pieceFrames, frames.end - at);
        if (! reader.read (at, wanted, piece))
            return false;
        // Only the first piece may lose frames to the record line; a later one would leave a gap.
        const int n = piece.getNumSamples();
        if (n != wanted && at != frames.start)
            return false;

        if (writer.isFloatingPoint())
        {
            if (! writer.writeFromFloatArrays (piece.getArrayOfReadPointers(), 2, n))
                return false;
            continue;
        }
        int* channels[] = { integers.data(), integers.data() + LoopReader::pieceFrames, nullptr };
        toInt32 (piece.getReadPointer (0), channels[0], n);
        toInt32 (piece.getReadPointer (1), channels[1], n);
        if (! writer.write (const_cast<const int**> (channels), n))
            return false;
    }
    return true;
}
} // namespace

bool writeWavClip (const juce::File& file, LoopReader& reader, AbsoluteRange frames, int bitDepth)
{
    auto stream = std::make_unique<juce::FileOutputStream> (file, streamBufferBytes);
    if (! stream->openedOk())
        return false;

    juce::WavAudioFormat wav;
    juce::FileOutputStream& output = *stream;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (stream.get(), reader.snapshot().rate, juce::AudioChannelSet::stereo(), bitDepth, {}, 0));
    if (writer == nullptr)
    {
        stream.reset();
        file.deleteFile();
        return false;
    }
    stream.release(); // the writer owns it now

    // flush() writes the header and everything buffered; a short write to a full disk may go
    // unreported by the stream, so the size on disk is checked once the file is closed.
    bool complete = false;
    try
    {
        complete = writeFrames (*writer, reader, frames) && writer->flush() && output.getStatus().wasOk();
    }
    catch (const std::bad_alloc&)
    {
        // The scratch pieces are small, but the export must never throw into the host.
    }
    const juce::int64 expectedBytes = output.getPosition();
    writer.reset(); // rewrites the header and closes the file

    complete = complete && file.getSize() == expectedBytes;
    if (! complete)
        file.deleteFile();
    return complete;
}
} // namespace quillon
