// Reading the loop a piece at a time while the record line moves on, and after a rebuild.
#include "ExportFixture.h"
#include "export/ClipWriter.h"
#include "export/SilenceTrim.h"
#include "plugin/LoopReader.h"

using namespace quillon::test;

namespace
{
juce::File scratchFile (const char* name)
{
    return juce::File (juce::SystemStats::getEnvironmentVariable ("HOME", {})).getChildFile (name);
}

TEST_F (ExportFixture, OverwrittenOldestFramesAreLeftOutAndNothingNewerTakesTheirPlace)
{
    h.captureSignature (loopFrames + 5000);
    quillon::LoopReader reader (h->loop);
    const auto range = reader.heldPart ({ 0, reader.writePosition() });
    ASSERT_EQ (range.end - range.start, loopFrames);

    h.captureSignature (1000); // the record line takes the 1000 oldest frames of the range

    const auto file = scratchFile ("overrun.wav");
    ASSERT_TRUE (quillon::writeWavClip (file, reader, range, 32));
    const auto first = range.start + 1000;
    const auto content = readWithJuce (file);
    ASSERT_TRUE (content.has_value());
    EXPECT_TRUE (framesMatch (content->audio, loopFrames - 1000, [first] (int k, int ch) { return signature (first + k, ch); }, 0.0f));

    juce::AudioBuffer<float> scratch;
    const auto sound = quillon::soundPart (reader, range, scratch);
    ASSERT_TRUE (sound.has_value());
    EXPECT_EQ (sound->start, first);
    EXPECT_EQ (sound->end, range.end);
}

TEST_F (ExportFixture, ARebuiltLoopIsNotReadAsTheOldOne)
{
    h.captureSignature (100000);
    quillon::LoopReader reader (h->loop);
    const auto range = reader.heldPart ({ 0, 100000 });

    // A new rate from the host, and enough new audio that the old positions exist again.
    h->prepareToPlay (96000.0, 512);
    h.captureSignature (150000);

    juce::AudioBuffer<float> piece;
    EXPECT_FALSE (reader.read (range.start, 1000, piece));
    const auto file = scratchFile ("rebuilt.wav");
    EXPECT_FALSE (quillon::writeWavClip (file, reader, range, 24));
    EXPECT_FALSE (file.exists());
}
} // namespace
