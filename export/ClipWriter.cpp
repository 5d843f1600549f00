#include "export/ClipWriter.h"

#include <memory>

namespace quillon
{
namespace
{
constexpr int streamBufferBytes = 0x8000;

// Frames handed to the writer per call. The float writer converts a whole call at once into a
// scratch block, so a 15-minute clip in one call would need a second clip-sized allocation.
constexpr int framesPerWrite = 16384;

bool writeFrames (juce::AudioFormatWriter& writer, const juce::AudioBuffer<float>& clip, juce::Range<int> frames)
{
    for (int done = 0; done < frames.getLength();)
    {
        const int n = juce::jmin (framesPerWrite, frames.getLength() - done);
        const float* channels[] = { clip.getReadPointer (0, frames.getStart() + done),
                                    clip.getReadPointer (1, frames.getStart() + done) };
        if (! writer.writeFromFloatArrays (channels, 2, n))
            return false;
        done += n;
    }
    return true;
}
} // namespace

bool writeWavClip (const juce::File& file, const juce::AudioBuffer<float>& clip, juce::Range<int> frames,
                   double sampleRate, int bitDepth)
{
    auto stream = std::make_unique<juce::FileOutputStream> (file, streamBufferBytes);
    if (! stream->openedOk())
        return false;

    juce::WavAudioFormat wav;
    juce::FileOutputStream& output = *stream;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (stream.get(), sampleRate, juce::AudioChannelSet::stereo(), bitDepth, {}, 0));
    if (writer == nullptr)
    {
        stream.reset();
        file.deleteFile();
        return false;
    }
    stream.release(); // the writer owns it now

    // flush() writes the header and everything buffered; a short write to a full disk may go
    // unreported by the stream, so the size on disk is checked once the file is closed.
    bool complete = writeFrames (*writer, clip, frames) && writer->flush() && output.getStatus().wasOk();
    const juce::int64 expectedBytes = output.getPosition();
    writer.reset(); // rewrites the header and closes the file

    complete = complete && file.getSize() == expectedBytes;
    if (! complete)
        file.deleteFile();
    return complete;
}
} // namespace quillon
