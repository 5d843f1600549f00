/*
 * Maps a span of a run's frames onto the segment files that hold them and decodes each stretch
 * into the caller's float buffer. read() walks the span segment by segment; readFromSegment()
 * turns one stretch into a byte range, reads it in blocks and hands them to decodeFrames(). The
 * open stream and the byte buffer persist between calls, so two threads must not share a reader.
 */
#include "history/RunReader.h"
#include "history/SampleDecoding.h"

#include <vector>

namespace quillon
{
struct RunReader::OpenFile
{
    // Counts only while stream is set: after a failed open it names a segment that has no stream.
    int segment = -1;
    std::unique_ptr<juce::FileInputStream> stream;
    std::vector<char> bytes; // kept between reads: a reader reads the same sizes again and again
};

namespace
{
// Frames read from a file per system call.
constexpr int framesPerRead = 16384;
} // namespace

RunReader::RunReader (HistoryRun r) : run (std::move (r)), open (std::make_unique<OpenFile>()) {}

RunReader::~RunReader() = default;

bool RunReader::read (juce::int64 first, int numFrames, juce::AudioBuffer<float>& dest, int destStart)
{
    if (numFrames <= 0)
        return true;
    // Checked before anything is written, so dest is untouched on this path.
    if (destStart < 0 || destStart + numFrames > dest.getNumSamples())
        return false;
    bool complete = true;
    for (int done = 0; done < numFrames;)
    {
        const auto frame = first + done;
        const int s = run.segmentAt (frame);
        if (s < 0)
        {
            dest.clear (destStart + done, numFrames - done);
            return false;
        }
        const auto& segment = run.segments[(size_t) s];
        const bool last = s + 1 == (int) run.segments.size();
        // The last segment's end comes from framesNow(), not from its stored frame count. With
        // segments of 1000 frames each, 300 frames from frame 900 split into 100 from the first
        // and 200 from the second.
        const auto segmentEnd = last ? run.framesNow() : segment.firstFrame + segment.frames;
        const int piece = (int) juce::jmin ((juce::int64) (numFrames - done), segmentEnd - frame);
        if (! readFromSegment (s, frame - segment.firstFrame, piece, dest, destStart + done))
        {
            // A failed stretch becomes silence of the same length, and later segments still land
            // at their right place.
            dest.clear (destStart + done, piece);
            complete = false;
        }
        done += piece;
    }
    return complete;
}

bool RunReader::readFromSegment (int s, juce::int64 frameInSegment, int numFrames, juce::AudioBuffer<float>& dest,
                                 int destStart)
{
    const auto& segment = run.segments[(size_t) s];
    // A file removed since the scan fails here even while the reader still holds it open.
    if (! segment.file.existsAsFile())
    {
        open->stream.reset();
        open->segment = -1;
        return false;
    }
    if (open->segment != s || open->stream == nullptr)
    {
        open->stream = std::make_unique<juce::FileInputStream> (segment.file);
        open->segment = s;
        if (open->stream->failedToOpen())
        {
            open->stream.reset();
            return false;
        }
    }

    const int channels = run.numChannels;
    const int frameBytes = channels * segment.bitsPerSample / 8;
    // Stereo 24-bit gives 6 bytes a frame, so frame 100 starts 600 bytes after dataOffset.
    const auto startByte = segment.dataOffset + frameInSegment * frameBytes;
    // A file cut shorter than the frames asked for, or than it was at the scan, has changed.
    const auto size = open->stream->getTotalLength();
    if (size < startByte + (juce::int64) numFrames * frameBytes || size < segment.fileBytes
        || ! open->stream->setPosition (startByte))
        return false;

    auto& bytes = open->bytes;
    bytes.resize (juce::jmax (bytes.size(), (size_t) juce::jmin (numFrames, framesPerRead) * (size_t) frameBytes));
    std::vector<float*> channelsOut ((size_t) dest.getNumChannels());
    for (int done = 0; done < numFrames;)
    {
        const int piece = juce::jmin (numFrames - done, framesPerRead);
        const int want = piece * frameBytes;
        // Earlier blocks may already be in dest; read() clears the whole stretch on false.
        if (open->stream->read (bytes.data(), want) != want)
            return false;
        for (int c = 0; c < dest.getNumChannels(); ++c)
            channelsOut[(size_t) c] = dest.getWritePointer (c, destStart + done);
        decodeFrames (bytes.data(), piece, channels, segment.bitsPerSample, segment.isFloat, channelsOut.data(),
                      dest.getNumChannels());
        done += piece;
    }
    return true;
}
} // namespace quillon
