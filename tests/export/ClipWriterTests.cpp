// The clip writer reads any frame source, not only the capture loop: a source's frames are
// written as they are, and a source that loses frames or is overtaken after the first piece
// leaves no file.
#include "export/ClipWriter.h"
#include "export/FrameSource.h"
#include "support/WavReference.h"

#include <gtest/gtest.h>

#include <limits>

using namespace quillon::test;

namespace
{
// Frames kept in memory at absolute positions [0, frames); pieces that start at or after
// `shortFrom` come one frame short, and positions from `overtakenFrom` on count as overtaken.
class MemorySource : public quillon::FrameSource
{
public:
    explicit MemorySource (int frames) : audio (2, frames)
    {
        const auto samples = awkwardSamples();
        for (int k = 0; k < frames; ++k)
            for (int ch = 0; ch < 2; ++ch)
                audio.setSample (ch, k, samples[(size_t) (k * 2 + ch) % samples.size()]);
    }

    double sampleRate() const noexcept override { return 44100.0; }

    bool read (juce::int64 start, int frames, juce::AudioBuffer<float>& piece) override
    {
        const int lost = start >= shortFrom ? 1 : 0;
        const int n = frames - lost;
        if (n <= 0 || start + frames > audio.getNumSamples())
            return false;
        piece.setSize (2, n);
        for (int ch = 0; ch < 2; ++ch)
            piece.copyFrom (ch, 0, audio, ch, (int) start + lost, n);
        return true;
    }

    bool overtaken (juce::int64 start) const noexcept override { return start >= overtakenFrom; }

    juce::AudioBuffer<float> audio;
    juce::int64 shortFrom = std::numeric_limits<juce::int64>::max();
    juce::int64 overtakenFrom = shortFrom;
};

TEST (ClipWriter, WritesAnyFrameSourceAsTheFrameworksWriterWouldAndFailsOneThatLosesFramesAfterItsFirstPiece)
{
    const auto file = juce::File (juce::SystemStats::getEnvironmentVariable ("HOME", {})).getChildFile ("source.wav");
    constexpr int frames = quillon::FrameSource::pieceFrames * 2 + 300;
    MemorySource source (frames);
    for (const int bitDepth : { 16, 24, 32 })
    {
        file.deleteFile();
        ASSERT_TRUE (quillon::writeWavClip (file, source, { 0, frames }, bitDepth));
        juce::MemoryBlock written;
        ASSERT_TRUE (file.loadFileAsData (written));
        EXPECT_EQ (firstDifference (written, frameworkFile (source.audio, source.sampleRate(), bitDepth)), -1) << bitDepth;
    }

    struct Case
    {
        const char* what;
        juce::int64 shortFrom, overtakenFrom;
    };
    constexpr auto never = std::numeric_limits<juce::int64>::max();
    // The first piece may come short (it is written from where it begins); a later one may not.
    for (const auto c : { Case { "second piece short", quillon::FrameSource::pieceFrames, never },
                          Case { "last piece overtaken", never, quillon::FrameSource::pieceFrames * 2 } })
    {
        source.shortFrom = c.shortFrom;
        source.overtakenFrom = c.overtakenFrom;
        for (const int bitDepth : { 16, 32 })
        {
            EXPECT_FALSE (quillon::writeWavClip (file, source, { 0, frames }, bitDepth)) << c.what;
            EXPECT_FALSE (file.exists()) << c.what;
        }
    }
}
} // namespace
