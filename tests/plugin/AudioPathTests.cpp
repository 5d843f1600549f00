/*
 * Drives the processor one block at a time and checks what reaches the output against what reaches
 * the capture loop, its peaks and the write position. Most tests go through the harness, which
 * supplies a prepared processor, while a few build a bare one to look at the state before
 * preparation. Processing works in place, so a test that expects untouched audio copies the block
 * first. Position-dependent signature samples show which frame and channel a stored or previewed
 * value came from.
 */
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

using namespace quillon;

using quillon::test::identical;
using quillon::test::makeBlock;
using quillon::test::ProcessorHarness;
using quillon::test::signature;
using quillon::test::signatureBlock;

namespace
{
// The channel number shifts the phase by one radian, so swapped or merged channels would not
// compare equal.
juce::AudioBuffer<float> sine (int n, int channels)
{
    return makeBlock (n, channels, [] (int k, int ch) {
        return 0.8f * std::sin ((float) k * 0.031f + (float) ch);
    });
}

// Joins both channels into one vector, left then right, so that a single comparison covers the
// whole loop, including frames not yet written.
std::vector<float> loopSnapshot (const QuillonProcessor& p)
{
    std::vector<float> v;
    for (int ch = 0; ch < 2; ++ch)
        v.insert (v.end(), p.loop.getReadPointer (ch), p.loop.getReadPointer (ch) + p.loop.getNumSamples());
    return v;
}
} // namespace

TEST (AudioPath, PassesAudioThroughBitIdenticalWhileCapturing)
{
    ProcessorHarness h (48000.0, 1.0);
    // Modes 1 to 3 store the average, the left or the right input in the loop; none of that may
    // show in the output.
    for (int mode = 0; mode < 4; ++mode)
    {
        h->inputMode = mode;
        for (int n : { 1, 32, 480, 4096 })
        {
            auto block = sine (n, 2);
            const auto input = block;
            h.process (block);
            EXPECT_TRUE (identical (block, input)) << "mode " << mode << ", " << n << " frames";
        }
    }
    // The sizes add up to 4609 frames, so four modes give 18436, well inside the 48000-frame loop.
    EXPECT_EQ (h->writePosition.load(), 4 * (1 + 32 + 480 + 4096));
}

TEST (AudioPath, EmptyBlocksAndBlocksBeforeTheLoopExistPassUntouchedEvenWhenMuted)
{
    // No loop yet: nothing prepared.
    {
        // A bare processor instead of the harness, because the loop has no frames until it is
        // prepared.
        QuillonProcessor p;
        p.muteOutput = true;
        auto block = sine (256, 2);
        const auto input = block;
        juce::MidiBuffer midi;
        p.processBlock (block, midi);
        EXPECT_TRUE (identical (block, input));
        EXPECT_EQ (p.writePosition.load(), 0);
    }

    ProcessorHarness h (48000.0, 1.0);
    h->muteOutput = true;
    // One buffer lacks frames and the other lacks channels. The second still reports 64 frames,
    // yet the write position must not advance by them.
    juce::AudioBuffer<float> noFrames (2, 0), noChannels (0, 64);
    h.process (noFrames);
    h.process (noChannels);
    EXPECT_EQ (noFrames.getNumSamples(), 0);
    EXPECT_EQ (noChannels.getNumSamples(), 64);
    EXPECT_EQ (h->writePosition.load(), 0);
}

TEST (AudioPath, MonoBusesFeedBothLoopChannelsAndPreviewOnlyLoopChannelZero)
{
    ProcessorHarness h (1000.0, 2.0);
    auto mono = makeBlock (500, 1, [] (int k, int) { return signature (k, 0); });
    h.process (mono);
    for (int i : { 0, 250, 499 })
    {
        EXPECT_EQ (h.storedSample (0, i), signature (i, 0));
        // The single input channel is stored twice, so loop channel 1 also holds the signature of
        // channel 0.
        EXPECT_EQ (h.storedSample (1, i), signature (i, 0));
    }

    // Make the loop's right channel differ so a wrong channel would show.
    h->loop.setSample (1, 10, 0.75f);
    h->previewEnd = 20;
    h->previewPosition = 10;
    h->paused = true;
    juce::AudioBuffer<float> out (1, 4);
    // Starting from silence makes the expected output the preview alone, with no input mixed in.
    out.clear();
    h.process (out);
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ (out.getSample (0, k), signature (10 + k, 0));
}

TEST (AudioPath, PausedFreezesLoopPeaksAndWritePositionButStillMutesAndPreviews)
{
    ProcessorHarness h (1000.0, 2.0);
    // 1200 frames fit in the 2000-frame loop without wrapping, so loop index and frame number
    // agree below.
    h.captureSignature (1200);
    const auto loopBefore = loopSnapshot (*h);
    const auto peaksBefore = h->peaks;

    h->paused = true;
    h->muteOutput = true;
    h->previewEnd = 1200;
    h->previewPosition = 100;
    auto block = sine (64, 2);
    h.process (block);

    EXPECT_EQ (h->writePosition.load(), 1200);
    EXPECT_EQ (loopSnapshot (*h), loopBefore);
    EXPECT_EQ (h->peaks, peaksBefore);
    // Muted, so the output is exactly the preview of frames 100..163.
    for (int k = 0; k < 64; ++k)
    {
        ASSERT_EQ (block.getSample (0, k), signature (100 + k, 0));
        ASSERT_EQ (block.getSample (1, k), signature (100 + k, 1));
    }
    // The preview moves on by the block length even while capture is paused: 100 + 64 = 164.
    EXPECT_EQ (h->previewPosition.load(), 164);
}

TEST (AudioPath, MutedOutputIsSilentWhileTheLoopStillRecords)
{
    ProcessorHarness h (1000.0, 2.0);
    h->muteOutput = true;
    auto block = signatureBlock (0, 300);
    h.process (block);

    // This checks JUCE's own cleared flag; the loop below reads the samples themselves.
    EXPECT_TRUE (block.hasBeenCleared());
    for (int ch = 0; ch < 2; ++ch)
        for (int k = 0; k < 300; ++k)
            ASSERT_EQ (block.getSample (ch, k), 0.0f);
    EXPECT_EQ (h->writePosition.load(), 300);
    // The input must be captured before muting clears the shared buffer, or zeros would be stored
    // here.
    EXPECT_EQ (h.storedSample (0, 299), signature (299, 0));
}

TEST (AudioPath, AcceptsOnlyMonoToMonoAndStereoToStereo)
{
    using Set = juce::AudioChannelSet;
    struct Case
    {
        Set in, out;
        bool supported;
    };
    const Case cases[] = {
        { Set::mono(), Set::mono(), true },
        { Set::stereo(), Set::stereo(), true },
        { Set::stereo(), Set::mono(), false },
        { Set::mono(), Set::stereo(), false },
        { Set::create5point1(), Set::create5point1(), false },
        { Set::quadraphonic(), Set::quadraphonic(), false },
        { Set::disabled(), Set::stereo(), false },
        { Set::stereo(), Set::disabled(), false },
    };

    QuillonProcessor p;
    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.in);
        layout.outputBuses.add (c.out);
        EXPECT_EQ (p.isBusesLayoutSupported (layout), c.supported)
            << c.in.getDescription() << " -> " << c.out.getDescription();
    }

    // A layout without any bus has no channel set to look at and must be refused as well.
    juce::AudioProcessor::BusesLayout noBuses;
    EXPECT_FALSE (p.isBusesLayoutSupported (noBuses));
}

TEST (AudioPath, IdentityOfTheProcessor)
{
    QuillonProcessor p;
    EXPECT_EQ (p.getName(), "Quillon");
    EXPECT_FALSE (p.acceptsMidi());
    EXPECT_FALSE (p.producesMidi());
    EXPECT_EQ (p.getTailLengthSeconds(), 0.0);
    EXPECT_EQ (p.getNumPrograms(), 1);
    EXPECT_EQ (p.getCurrentProgram(), 0);
    EXPECT_EQ (p.getProgramName (0), "Default");
    EXPECT_TRUE (p.hasEditor());
    EXPECT_EQ (p.getTotalNumInputChannels(), 2);
    EXPECT_EQ (p.getTotalNumOutputChannels(), 2);
    EXPECT_EQ (p.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (p.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (p.loop.getNumSamples(), 0); // allocated only when prepared
}

TEST (AudioPath, OfflineRenderPassesUntouchedAndLeavesLoopPeaksAndRecordingAlone)
{
    ProcessorHarness h (1000.0, 2.0);
    h.captureSignature (1200);
    const auto loopBefore = loopSnapshot (*h);
    const auto peaksBefore = h->peaks;

    // Settings that change the output in real time change nothing in an offline render.
    h->muteOutput = true;
    h->previewEnd = 1200;
    h->previewPosition = 100;
    h->setNonRealtime (true);
    // These 765 frames would move the write position to 1965 if they were captured.
    for (int n : { 1, 64, 700 })
    {
        auto block = sine (n, 2);
        const auto input = block;
        h.process (block);
        EXPECT_TRUE (identical (block, input)) << n << " frames";
    }
    EXPECT_EQ (h->writePosition.load(), 1200);
    EXPECT_EQ (loopSnapshot (*h), loopBefore);
    EXPECT_EQ (h->peaks, peaksBefore);
    // An offline render must not use up the preview either, so its position stays where it was
    // set.
    EXPECT_EQ (h->previewPosition.load(), 100);

    // Back in real time, capture goes on where it stopped.
    h->setNonRealtime (false);
    h->muteOutput = false;
    h->previewPosition = -1;
    // The signature resumes at frame 1200, the unchanged write position, so the stored frames
    // follow on without a gap.
    auto block = signatureBlock (1200, 64);
    h.process (block);
    EXPECT_EQ (h->writePosition.load(), 1264);
    // The last new frame is 1200 + 64 - 1 = 1263; the modulo turns a frame number into a loop
    // index and changes nothing here, as the loop has 2000 frames.
    EXPECT_EQ (h.storedSample (1, 1263 % h.loopLength()), quillon::test::signature (1263, 1));
}
