// The built Quillon.lv2 bundle in an LV2 host on lilv: offline and live pass-through of real WAV
// files, and the state blob through the plug-in's state interface and through a state folder.
#include "lv2/Lv2TestSupport.h"
#include "plugin/QuillonProcessor.h"
#include "plugin/SettingsTable.h"
#include "support/ScratchFolders.h"
#include "support/TestSignals.h"
#include "support/WavReading.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace quillon;
using namespace quillon::test;

namespace
{
juce::File writeKnownWav (int channels)
{
    // sox writes the fixture: a tone per channel, 32-bit float, 2.5 s.
    const auto file = makeScratchFolder ("input").getChildFile ("known.wav");
    juce::ChildProcess sox;
    juce::StringArray command { "sox", "-n", "-r", "48000", "-c", juce::String (channels), "-b", "32", "-e",
                                "floating-point", file.getFullPathName(), "synth", "2.5", "sine", "440", "sine", "1234" };
    EXPECT_TRUE (sox.start (command) && sox.waitForProcessToFinish (30000) && sox.getExitCode() == 0)
        << sox.readAllProcessOutput();
    return file;
}

void writeWav (const juce::File& file, const juce::AudioBuffer<float>& audio)
{
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (new juce::FileOutputStream (file), 48000.0, (unsigned) audio.getNumChannels(), 32, {}, 0));
    ASSERT_NE (writer, nullptr);
    ASSERT_TRUE (writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples()));
}
} // namespace

TEST (Lv2Plugin, AKnownWavComesBackSampleForSampleInMonoAndStereoOfflineAndLive)
{
    for (const int channels : { 1, 2 })
        for (const bool offline : { true, false })
        {
            SCOPED_TRACE (juce::String (channels) + " channel(s), " + (offline ? "offline" : "live"));
            const auto input = readWithSox (writeKnownWav (channels));
            ASSERT_TRUE (input.has_value());
            auto plugin = makeLv2Instance();
            ASSERT_NE (plugin, nullptr);
            ASSERT_EQ (plugin->numAudioInputs(), 2);
            ASSERT_EQ (plugin->numAudioOutputs(), 2);
            plugin->setFreeWheeling (offline);

            // A mono file feeds both inputs, as hosts feed a stereo plug-in on a mono track, and is
            // compared with the first output. Blocks of changing length, as hosts split at events.
            juce::AudioBuffer<float> output (channels, (int) input->frames);
            const int lengths[] = { 512, 1, 300, 511, 64 };
            for (int done = 0, i = 0; done < input->frames; ++i)
            {
                const int n = juce::jmin (lengths[i % 5], (int) input->frames - done);
                for (int ch = 0; ch < 2; ++ch)
                    std::copy_n (input->audio.getReadPointer (juce::jmin (ch, channels - 1), done), n, plugin->input (ch));
                plugin->run (n);
                for (int ch = 0; ch < channels; ++ch)
                    std::copy_n (plugin->output (ch), n, output.getWritePointer (ch, done));
                done += n;
            }
            EXPECT_EQ (plugin->reportedLatency(), 0.0f);

            const auto file = makeScratchFolder ("output").getChildFile ("processed.wav");
            writeWav (file, output);
            const auto processed = readWithSox (file);
            ASSERT_TRUE (processed.has_value());
            ASSERT_EQ (processed->channels, channels);
            ASSERT_EQ (processed->frames, input->frames);
            EXPECT_TRUE (identical (processed->audio, input->audio));
        }
}

TEST (Lv2State, TheBlobIsTheProcessorsOwnAndRestoresIntoAnotherInstance)
{
    // The shared code's blob of the same settings, which the VST3 wrapper stores as well.
    const auto settings = changedSettings();
    QuillonProcessor processor;
    storeSettings (processor, settings);
    juce::MemoryBlock expected;
    processor.getStateInformation (expected);
    ASSERT_EQ (expected, blobOf (settings));

    auto first = makeLv2Instance();
    auto second = makeLv2Instance();
    ASSERT_TRUE (first != nullptr && second != nullptr);

    // A new instance holds the defaults, the same tree a new processor saves.
    juce::MemoryBlock defaults;
    QuillonProcessor().getStateInformation (defaults);
    EXPECT_EQ (blobOf (*first), defaults);

    ASSERT_TRUE (first->restoreProperties ({ stateProperty (expected) }));
    EXPECT_TRUE (waitForBlob (*first, expected));

    ASSERT_TRUE (second->restoreProperties (first->saveProperties()));
    EXPECT_TRUE (waitForBlob (*second, expected));
    const auto tree = juce::ValueTree::readFromData (blobOf (*second).getData(), blobOf (*second).getSize());
    EXPECT_TRUE (tree.isEquivalentTo (settings));

    // Audio in between changes nothing.
    for (int i = 0; i < 100; ++i)
        second->run (512);
    EXPECT_EQ (blobOf (*second), expected);
}

TEST (Lv2State, AStateFolderWrittenByLilvBringsEverySettingBack)
{
    auto saver = makeLv2Instance();
    ASSERT_NE (saver, nullptr);
    const auto changed = blobOf (changedSettings());
    ASSERT_TRUE (saver->restoreProperties ({ stateProperty (changed) }));
    ASSERT_TRUE (waitForBlob (*saver, changed));

    const auto folder = makeScratchFolder ("state");
    ASSERT_TRUE (saver->saveStateFolder (folder.getFullPathName().toStdString()));
    EXPECT_TRUE (folder.getChildFile ("manifest.ttl").existsAsFile());
    EXPECT_TRUE (folder.getChildFile ("state.ttl").loadFileAsString().contains (":StateString"));

    auto loader = makeLv2Instance();
    ASSERT_NE (loader, nullptr);
    ASSERT_TRUE (loader->loadStateFolder (folder.getFullPathName().toStdString()));
    EXPECT_TRUE (waitForBlob (*loader, changed));
}

TEST (Lv2State, AForeignOrBrokenStateLeavesEverySettingAsItWas)
{
    auto plugin = makeLv2Instance();
    ASSERT_NE (plugin, nullptr);
    const auto before = blobOf (*plugin);

    juce::MemoryBlock truncated = blobOf (changedSettings());
    truncated.setSize (truncated.getSize() / 2);
    const char garbage[] = "not a state at all";
    for (const auto& blob : { truncated, blobOf (juce::ValueTree ("Other").setProperty ("uiW", 5, nullptr)),
                              juce::MemoryBlock (garbage, sizeof (garbage)), juce::MemoryBlock() })
    {
        EXPECT_TRUE (plugin->restoreProperties ({ stateProperty (blob) }));
        EXPECT_EQ (blobOf (*plugin), before);
    }
    // No state property at all: the plug-in says so and keeps its settings.
    EXPECT_FALSE (plugin->restoreProperties ({}));
    EXPECT_EQ (blobOf (*plugin), before);
}

TEST (Lv2State, SavesAndRestoresWhileTheAudioRuns)
{
    // The host's audio thread keeps running blocks while its other thread saves and restores
    // states that change the loop length too (which the plug-in applies on its message thread).
    auto plugin = makeLv2Instance();
    ASSERT_NE (plugin, nullptr);
    std::atomic<bool> stop { false };
    std::atomic<int> blocks { 0 };
    std::thread audio ([&] {
        for (int k = 0; ! stop.load(); ++k)
        {
            std::fill_n (plugin->input (0), 256, (float) (k % 7) * 0.1f);
            std::fill_n (plugin->input (1), 256, -0.2f);
            plugin->run (256);
            ++blocks;
        }
    });
    const auto changed = blobOf (changedSettings());
    const auto defaults = blobOf (settingsTree (&SettingRow::loadDefault));
    for (int i = 0; i < 40; ++i)
    {
        EXPECT_TRUE (plugin->restoreProperties ({ stateProperty (i % 2 == 0 ? changed : defaults) }));
        EXPECT_FALSE (plugin->saveProperties().empty());
        juce::Thread::sleep (5);
    }
    EXPECT_TRUE (waitForBlob (*plugin, defaults));
    stop = true;
    audio.join();
    EXPECT_GT (blocks.load(), 40);
}
