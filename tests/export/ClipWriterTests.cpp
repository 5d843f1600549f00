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
        const int lost = start == 0 ? firstPieceLoses : start >= shortFrom ? 1
                                                                           : 0;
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
    int firstPieceLoses = 0; // the oldest frames of the piece at 0, as the record line takes them
};

TEST (ClipWriter, WritesAnyFrameSourceAsTheFrameworksWriterWouldAndFailsOneThatLosesFramesAfterItsFirstPiece)
{
    const auto file = juce::File (juce::SystemStats::getEnvironmentVariable ("HOME", {})).getChildFile ("source.wav");
    // Many of the writer's pieces and chunks.
    constexpr int frames = 140000;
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
    for (const auto c : { Case { "second piece short", 1, never }, Case { "a later piece overtaken", never, frames / 2 } })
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

TEST (ClipWriter, AClipOfSeveralChunksIsWrittenWholeAndAShortFirstPieceMovesEveryLaterChunkUp)
{
    const auto file = juce::File (juce::SystemStats::getEnvironmentVariable ("HOME", {})).getChildFile ("long.wav");
    // Several of the writer's chunks (a few hundred thousand frames each), the last one partial.
    constexpr int frames = 1000003;
    MemorySource source (frames);
    for (const int lost : { 0, 1000 })
    {
        source.firstPieceLoses = lost;
        juce::AudioBuffer<float> kept (2, frames - lost);
        for (int ch = 0; ch < 2; ++ch)
            kept.copyFrom (ch, 0, source.audio, ch, lost, frames - lost);
        for (const int bitDepth : { 16, 24, 32 })
        {
            file.deleteFile();
            ASSERT_TRUE (quillon::writeWavClip (file, source, { 0, frames }, bitDepth)) << lost << " lost, " << bitDepth;
            juce::MemoryBlock written;
            ASSERT_TRUE (file.loadFileAsData (written));
            EXPECT_EQ (firstDifference (written, frameworkFile (kept, source.sampleRate(), bitDepth)), -1)
                << lost << " lost, " << bitDepth;
        }
    }
}
} // namespace
