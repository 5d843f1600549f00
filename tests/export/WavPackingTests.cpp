// Clip files are byte for byte what the framework's WAV writer makes of the same loop frames:
// header, rounding, clipping, negative zero, infinities and NaNs, every bit depth, frame counts
// that end inside and between the packer's vector steps, and rates with fractions.
#include "export/ClipWriter.h"
#include "plugin/LoopReader.h"
#include "support/ProcessorHarness.h"
#include "support/WavReference.h"
#include "wav/SegmentStamp.h"

#include <gtest/gtest.h>

using namespace quillon::test;

namespace
{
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

        // Plain, and with a clip's stamp.
        const quillon::SegmentStamp stamp { quillon::newRunId(), juce::Time (2026, 11, 21, 23, 59, 59, 0, true), 4147200000 };
        for (const int bitDepth : { 16, 24, 32 })
            for (const auto& metadata : { juce::StringPairArray(), quillon::stampMetadata (stamp) })
            {
                quillon::LoopReader reader (h.processor->loop);
                const quillon::AbsoluteRange range { 0, c.frames };
                juce::AudioBuffer<float> held;
                ASSERT_TRUE (reader.read (0, c.frames, held));

                file.deleteFile();
                ASSERT_TRUE (quillon::writeWavClip (file, reader, range, bitDepth, metadata));
                juce::MemoryBlock written;
                ASSERT_TRUE (file.loadFileAsData (written));
                const auto expected = frameworkFile (held, reader.snapshot().rate, bitDepth, metadata);
                EXPECT_EQ (firstDifference (written, expected), -1)
                    << bitDepth << " bits, " << c.frames << " frames at " << c.rate << " Hz, " << metadata.size()
                    << " metadata values: " << written.getSize() << " bytes against " << expected.getSize();
            }
    }
}
} // namespace
