// Clip files are byte for byte what the framework's WAV writer makes of the same loop frames:
// header, rounding, clipping, negative zero, infinities and NaNs, every bit depth, frame counts
// that end inside and between the packer's vector steps, and rates with fractions.
#include "export/ClipWriter.h"
#include "plugin/LoopReader.h"
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

using namespace quillon::test;

namespace
{
float fromBits (juce::uint32 bits)
{
    float f;
    std::memcpy (&f, &bits, sizeof (f));
    return f;
}

// Samples where a conversion goes wrong: the halfway points of the 16-, 24- and 32-bit grids and
// their float neighbours, full scale and beyond, zeros, tiny values, infinities, NaNs of every
// sign and payload, and a stretch of a fixed pseudo-random sequence over [-1.25, 1.25).
std::vector<float> awkwardSamples()
{
    std::vector<float> s;
    for (const double step : { 1.0 / 32768.0, 1.0 / 8388608.0, 1.0 / 2147483648.0 })
        for (const double k : { 0.5, 1.5, 2.5, 100.5, -0.5, -1.5, -2.5, -100.5, 32766.5, -32767.5 })
        {
            const auto f = (float) (k * step);
            s.insert (s.end(), { f, std::nextafter (f, 2.0f), std::nextafter (f, -2.0f) });
        }
    s.insert (s.end(), { 1.0f, -1.0f, std::nextafter (1.0f, 0.0f), std::nextafter (-1.0f, 0.0f), std::nextafter (1.0f, 2.0f), std::nextafter (-1.0f, -2.0f), 1.5f, -1.5f, 1.0e30f, -1.0e30f, 0.0f, -0.0f, 1.0e-40f, -1.0e-40f, std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::max(), std::numeric_limits<float>::lowest() });
    for (const juce::uint32 nan : { 0x7fc00000u, 0xffc00000u, 0x7fc00001u, 0x7fc00007u, 0x7fffffffu, 0xffffffffu,
                                    0x7f800001u, 0xff812345u, 0x7fa00005u })
        s.push_back (fromBits (nan));
    juce::uint32 state = 12345;
    for (int i = 0; i < 5000; ++i)
    {
        state = state * 1664525u + 1013904223u;
        s.push_back ((float) ((double) state / 4294967296.0 * 2.5 - 1.25));
    }
    return s;
}

// The framework's writer, fed the frames the loop holds, into memory.
juce::MemoryBlock frameworkFile (const juce::AudioBuffer<float>& frames, double rate, int bitDepth)
{
    juce::MemoryBlock bytes;
    {
        auto* stream = new juce::MemoryOutputStream (bytes, false);
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (stream, rate, juce::AudioChannelSet::stereo(), bitDepth, {}, 0));
        if (writer == nullptr)
        {
            delete stream;
            ADD_FAILURE() << "no framework writer for " << bitDepth << " bits";
            return {};
        }
        EXPECT_TRUE (writer->writeFromFloatArrays (frames.getArrayOfReadPointers(), 2, frames.getNumSamples()));
    }
    return bytes;
}

// The first offset at which two byte blocks differ, or -1.
juce::int64 firstDifference (const juce::MemoryBlock& a, const juce::MemoryBlock& b)
{
    const auto n = juce::jmin (a.getSize(), b.getSize());
    for (size_t i = 0; i < n; ++i)
        if (a[i] != b[i])
            return (juce::int64) i;
    return a.getSize() == b.getSize() ? -1 : (juce::int64) n;
}

TEST (WavPacking, ClipFilesAreByteForByteWhatTheFrameworksWriterWritesOfTheSameFrames)
{
    const auto samples = awkwardSamples();
    const auto file = juce::File (juce::SystemStats::getEnvironmentVariable ("HOME", {})).getChildFile ("packed.wav");

    struct Case
    {
        double rate;
        int frames;
    };
    // Counts that end on, just past and just short of the vector steps; a count past one piece
    // of the reader; rates whose byte rate has a fraction.
    for (const auto c : { Case { 48000.0, 1 }, Case { 48000.0, 3 }, Case { 44100.0, 7 }, Case { 96000.0, 8 },
                          Case { 47999.9, 4099 }, Case { 22050.5, 5173 }, Case { 48000.0, 70001 } })
    {
        ProcessorHarness h (c.rate, 2.0);
        // Left: the awkward samples in order; right: the same samples reversed, so every value
        // also meets every vector lane and both channels.
        auto block = makeBlock (c.frames, 2, [&] (int k, int ch) {
            const auto i = (size_t) k % samples.size();
            return samples[ch == 0 ? i : samples.size() - 1 - i];
        });
        h.process (block);

        for (const int bitDepth : { 16, 24, 32 })
        {
            quillon::LoopReader reader (h.processor.operator*());
            const quillon::AbsoluteRange range { 0, c.frames };
            juce::AudioBuffer<float> held;
            ASSERT_TRUE (reader.read (0, c.frames, held));

            file.deleteFile();
            ASSERT_TRUE (quillon::writeWavClip (file, reader, range, bitDepth));
            juce::MemoryBlock written;
            ASSERT_TRUE (file.loadFileAsData (written));
            const auto expected = frameworkFile (held, reader.snapshot().rate, bitDepth);
            EXPECT_EQ (firstDifference (written, expected), -1)
                << bitDepth << " bits, " << c.frames << " frames at " << c.rate << " Hz: " << written.getSize()
                << " bytes against " << expected.getSize();
        }
    }
}
} // namespace
