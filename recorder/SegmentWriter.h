#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

namespace quillon
{
// The open segment file, byte for byte what the framework's WAV writer makes of the same frames:
// the writer's header, kept here and restated in place, then the frames packed straight from the
// two channels into a block that gathers the pieces of several writes and goes to the file in one
// write (WavPacking), where the writer would interleave them a sample at a time through a block of
// its own. A segment whose data could reach 4 GiB (at a rate beyond any real one), which the
// writer states in another header form, is written by the framework's writer itself.
class SegmentWriter
{
public:
    // Takes over `stream`, open on an empty file, and writes the header for no frames into its
    // buffer (flush hands it to the system). At most maxFrames frames go into the file. The frames
    // are packed into `scratch`, the caller's, which holds scratchFrames frames of any depth
    // (bytesPerStereoFrame) and outlives the writer. Nothing when the format cannot be written.
    static std::unique_ptr<SegmentWriter> create (std::unique_ptr<juce::FileOutputStream> stream, double sampleRate,
                                                  int bitDepth, const juce::StringPairArray& metadata,
                                                  juce::int64 maxFrames, char* scratch, int scratchFrames);

    // Writes what is packed, states the frames written in the header and closes the file.
    ~SegmentWriter();

    SegmentWriter (const SegmentWriter&) = delete;
    SegmentWriter& operator= (const SegmentWriter&) = delete;

    // Appends n frames. They are packed, and the packed frames go to the file whenever the block
    // is full; false when such a write did not all reach the file (a full disk), and for every
    // write after that. The frames packed then are dropped: the file holds what reached it.
    bool write (const float* left, const float* right, int n);

    // Hands the packed frames to the file in one write; false as for write.
    bool writePacked();

    // Writes what is packed, restates the header for the frames written so far and hands
    // everything buffered to the system (no sync to the disk), leaving the file positioned after
    // its last frame. False when a write failed, now or before, or the stream met an error.
    bool flush();

    // Frames packed and not yet written.
    int getPackedFrames() const noexcept { return packedFrames; }

    // The size of this writer's file once it holds `frames` frames; 0 where the framework's writer
    // writes it (its header grows with the frames).
    juce::int64 fileBytesFor (juce::int64 frames) const noexcept;

    double getSampleRate() const noexcept { return rate; }
    int getBitsPerSample() const noexcept { return bits; }

private:
    SegmentWriter (std::unique_ptr<juce::FileOutputStream> stream, double sampleRate, int bitDepth, char* scratch,
                   int scratchFrames);

    std::unique_ptr<juce::FileOutputStream> stream; // packed only
    juce::FileOutputStream* output;                 // the file's stream, whoever owns it
    std::unique_ptr<juce::AudioFormatWriter> framework;
    const double rate;
    const int bits;
    juce::MemoryBlock header;
    char* const packed;
    const int packCapacity;
    int packedFrames = 0;
    juce::int64 framesWritten = 0, framesStated = 0;
    bool writeFailed = false;
};
} // namespace quillon
