// A host's offline render (export, freeze, bounce) through the built bundle: the audio passes
// through unchanged while neither the loop nor the recording takes it; live audio around it is
// recorded as one seamless stream.
#include "HostedPlugin.h"
#include "support/TestSignals.h"

#include <gtest/gtest.h>

#include <cstring>

using quillon::test::loadBuiltPlugin;
using quillon::test::recordedAudio;
using quillon::test::signature;

TEST (Vst3OfflineRender, NeitherTheRecordingNorTheLoopTakesAnOfflineStretch)
{
    // How the host tells the plug-in: only in the processing mode of each block, or also by
    // setting up processing again in offline mode around the render (as a host's export does).
    for (const bool setUpAgain : { false, true })
    {
        SCOPED_TRACE (setUpAgain ? "set up offline" : "offline blocks");
        const auto folder = juce::File::getSpecialLocation (juce::File::userMusicDirectory).getChildFile ("Quillon");
        folder.deleteRecursively();

        auto plugin = loadBuiltPlugin (48000.0, 512);
        ASSERT_NE (plugin, nullptr);
        plugin->prepareToPlay (48000.0, 512);

        const int blockSize = 512;
        juce::AudioBuffer<float> block (2, blockSize);
        juce::MidiBuffer midi;
        juce::int64 timeline = 0;
        std::vector<juce::int64> live; // timeline frames processed in real time
        auto play = [&] (int blocks, bool offline) {
            for (int b = 0; b < blocks; ++b, timeline += blockSize)
            {
                for (int ch = 0; ch < 2; ++ch)
                    for (int k = 0; k < blockSize; ++k)
                        block.setSample (ch, k, signature (timeline + k, ch));
                const auto input = block;
                plugin->processBlock (block, midi);
                for (int ch = 0; ch < 2; ++ch)
                    ASSERT_EQ (std::memcmp (block.getReadPointer (ch), input.getReadPointer (ch), blockSize * sizeof (float)), 0);
                if (! offline)
                    live.push_back (timeline);
            }
        };
        auto setMode = [&] (bool offline) {
            if (setUpAgain)
                plugin->releaseResources();
            plugin->setNonRealtime (offline);
            if (setUpAgain)
                plugin->prepareToPlay (48000.0, 512);
        };

        play (100, false);
        setMode (true);
        play (300, true); // faster than real time: 3.2 s in a few milliseconds
        setMode (false);
        play (100, false);
        plugin.reset(); // finishes the open segment

        const auto audio = recordedAudio (folder);
        ASSERT_EQ (audio.getNumSamples(), (int) live.size() * blockSize);
        EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles, "Quillon*.wav"), 1);
        for (size_t b = 0; b < live.size(); ++b)
            for (int ch = 0; ch < 2; ++ch)
                for (int k = 0; k < blockSize; ++k)
                    ASSERT_EQ (audio.getSample (ch, (int) b * blockSize + k), signature (live[b] + k, ch))
                        << "recorded frame " << b * blockSize + (size_t) k;
    }
}
