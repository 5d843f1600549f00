// The plug-in's state, saved and restored through the framework's VST3 hosting as a host's
// project does it.
#include "HostedPlugin.h"

#include <gtest/gtest.h>

using quillon::test::componentState;
using quillon::test::loadBuiltPlugin;
using quillon::test::withComponentState;

namespace
{
// Puts an edited settings tree into the state a host would save, restores it and compares bytes:
// on the same instance, on a second one, and on that one again after it has processed silence. The
// state has two layers: hostStateOf returns what the hosted instance saves, componentState takes
// the plug-in's own blob out of it, and withComponentState puts a blob back.
juce::MemoryBlock bytesOf (const juce::ValueTree& tree)
{
    juce::MemoryOutputStream out;
    tree.writeToStream (out);
    return out.getMemoryBlock();
}

juce::MemoryBlock hostStateOf (juce::AudioPluginInstance& plugin)
{
    juce::MemoryBlock state;
    plugin.getStateInformation (state);
    return state;
}
} // namespace

TEST (Vst3State, StateSavedFromOneInstanceRestoresIdenticallyIntoANewOne)
{
    auto first = loadBuiltPlugin();
    ASSERT_NE (first, nullptr);

    // The plug-in's own blob, with every setting changed, in place of the one it saved.
    const auto original = hostStateOf (*first);
    const auto component = componentState (original);
    auto tree = juce::ValueTree::readFromData (component.getData(), component.getSize());
    ASSERT_TRUE (tree.hasType ("Quillon"));
    // The same number as the properties set below, so a setting added to the plug-in fails here
    // until this test changes it too.
    ASSERT_EQ (tree.getNumProperties(), 16);
    // Measured before the edits change the tree's length: it marks where any bytes after the tree
    // begin in the blob.
    const auto ownSize = bytesOf (tree).getSize();
    // Keeps the unsigned subtraction below from wrapping round to a huge size.
    ASSERT_LE (ownSize, component.getSize());

    const auto folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("VST3 takes");
    tree.setProperty ("folder", folder.getFullPathName(), nullptr)
        .setProperty ("keepMinutes", 5.0, nullptr)
        .setProperty ("bitDepth", 32, nullptr)
        .setProperty ("viewSeconds", 3.5, nullptr)
        .setProperty ("uiW", 900, nullptr)
        .setProperty ("uiH", 240, nullptr)
        .setProperty ("duration", 60.0, nullptr)
        .setProperty ("muteOutput", true, nullptr)
        .setProperty ("capturePlayback", true, nullptr)
        .setProperty ("autoTrim", false, nullptr)
        .setProperty ("inputMode", 1, nullptr)
        .setProperty ("fps", 24, nullptr)
        .setProperty ("openGL", true, nullptr)
        .setProperty ("theme", 2, nullptr)
        .setProperty ("visualMode", 0, nullptr)
        .setProperty ("displayGain", 3.0, nullptr);
    auto changed = bytesOf (tree);
    // Carries those trailing bytes over untouched: for a 700-byte tree in a 701-byte blob, one
    // byte is appended.
    changed.append (static_cast<const char*> (component.getData()) + ownSize, component.getSize() - ownSize);
    const auto restored = withComponentState (original, changed);
    first->setStateInformation (restored.getData(), (int) restored.getSize());

    const auto saved = hostStateOf (*first);
    const auto savedComponent = componentState (saved);
    // Comparing bytes also holds the plug-in to the same property order and value types, as the
    // tree's stream contains both.
    EXPECT_EQ (savedComponent, changed);

    auto second = loadBuiltPlugin();
    ASSERT_NE (second, nullptr);
    second->setStateInformation (saved.getData(), (int) saved.getSize());
    EXPECT_EQ (hostStateOf (*second), saved);

    // And once more after the audio has run for a while.
    second->prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> block (2, 512);
    juce::MidiBuffer midi;
    // 50 blocks of 512 frames are 25600 frames, about 0.53 s at 48 kHz.
    for (int i = 0; i < 50; ++i)
    {
        block.clear();
        second->processBlock (block, midi);
    }
    second->releaseResources();
    EXPECT_EQ (hostStateOf (*second), saved);
}
