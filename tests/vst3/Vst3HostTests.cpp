// The built plug-in, loaded through the framework's VST3 hosting classes as a host would.
#include "HostedPlugin.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using quillon::test::loadBuiltPlugin;
using quillon::test::scanBuiltBundle;

TEST (Vst3Host, DescriptionNamesTheProductVendorAndCategory)
{
    const auto found = scanBuiltBundle();
    // Stops the test before found[0] is used on an empty list. The factory also lists a controller
    // class, but the scan must yield a single description.
    ASSERT_EQ (found.size(), 1);
    const auto& d = *found[0];
    EXPECT_EQ (d.name, "Quillon");
    EXPECT_EQ (d.manufacturerName, "Orvane Audio");
    EXPECT_EQ (d.category, "Fx|Tools");
    EXPECT_EQ (d.version, "1.0.0");
    EXPECT_EQ (d.pluginFormatName, "VST3");
    EXPECT_FALSE (d.isInstrument);
    EXPECT_EQ (d.numInputChannels, 2);
    EXPECT_EQ (d.numOutputChannels, 2);
}

// Input and output must match as well as be mono or stereo: stereo to mono is refused although
// both sets are accepted in matching pairs. The layouts are only queried, never applied, so one
// instance serves all the cases.
TEST (Vst3Host, AcceptsMonoAndStereoPairsOnly)
{
    auto plugin = loadBuiltPlugin();
    ASSERT_NE (plugin, nullptr);

    using Set = juce::AudioChannelSet;
    struct Case
    {
        Set in, out;
        bool accepted;
    };
    for (const auto& c : { Case { Set::mono(), Set::mono(), true },
                           Case { Set::stereo(), Set::stereo(), true },
                           Case { Set::stereo(), Set::mono(), false },
                           Case { Set::mono(), Set::stereo(), false },
                           Case { Set::create5point1(), Set::create5point1(), false },
                           Case { Set::create7point1(), Set::create7point1(), false } })
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.in);
        layout.outputBuses.add (c.out);
        EXPECT_EQ (plugin->checkBusesLayoutSupported (layout), c.accepted)
            << c.in.getDescription() << " -> " << c.out.getDescription();
    }
}

TEST (Vst3Host, ASineComesBackBitIdenticalWhileTheLoopFills)
{
    for (const auto channels : { juce::AudioChannelSet::stereo(), juce::AudioChannelSet::mono() })
    {
        auto plugin = loadBuiltPlugin();
        ASSERT_NE (plugin, nullptr);
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (channels);
        layout.outputBuses.add (channels);
        // The layout is set before prepareToPlay, so the plug-in is prepared with the channel
        // count that the blocks below have.
        ASSERT_TRUE (plugin->setBusesLayout (layout));
        plugin->prepareToPlay (48000.0, 512);

        const int numChannels = channels.size();
        juce::MidiBuffer midi;
        juce::AudioBuffer<float> block (numChannels, 512);
        double phase = 0.0;
        // 4 s of a 440 Hz sine, bigger than the blocks and crossing many peak blocks.
        for (int b = 0; b < 375; ++b)
        {
            for (int k = 0; k < 512; ++k, phase += 2.0 * juce::MathConstants<double>::pi * 440.0 / 48000.0)
                for (int ch = 0; ch < numChannels; ++ch)
                    block.setSample (ch, k, (float) (0.7 * std::sin (phase + ch)));
            // processBlock works in place, so the input has to be copied first. Comparing bytes is
            // stricter than comparing floats, which would take 0.0 and -0.0 as equal.
            const auto input = block;
            plugin->processBlock (block, midi);
            for (int ch = 0; ch < numChannels; ++ch)
                ASSERT_EQ (std::memcmp (block.getReadPointer (ch), input.getReadPointer (ch), 512 * sizeof (float)), 0)
                    << "block " << b << ", channel " << ch;
        }
        plugin->releaseResources();
    }
}
