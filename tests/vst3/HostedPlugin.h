#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>

namespace quillon::test
{
// The built Quillon.vst3 bundle (or the one the environment variable QUILLON_VST3_BUNDLE names),
// and the plain gain plug-in built beside it.
juce::File builtBundle();
juce::File plainGainBundle();

// The shared library inside the bundle that a host opens.
juce::File builtLibrary();

// The bundle's plug-in descriptions as the framework's VST3 scanner reads them.
juce::OwnedArray<juce::PluginDescription> scanBuiltBundle();

// A new instance of the plug-in in a bundle, as a host creates one; null (with a test failure)
// if it cannot be made.
std::unique_ptr<juce::AudioPluginInstance> loadPlugin (const juce::File& bundle, double sampleRate, int blockSize);
std::unique_ptr<juce::AudioPluginInstance> loadBuiltPlugin (double sampleRate = 48000.0, int blockSize = 512);

// The framework's VST3 host keeps the plug-in's component state, base64-encoded, in the element
// "IComponent" of its own XML state; the plug-in's blob is the front of it, the VST3 wrapper's own
// data follows.
juce::MemoryBlock componentState (const juce::MemoryBlock& hostState);
juce::MemoryBlock withComponentState (const juce::MemoryBlock& hostState, const juce::MemoryBlock& component);

// Changes the instance's settings as a project restore does: its saved tree, edited, goes back
// in through the host's state. False when the state holds no settings tree.
bool changeSettings (juce::AudioPluginInstance& plugin, const std::function<void (juce::ValueTree&)>& edit);

// The audio of every segment file in a folder, in the order they were opened, as stereo floats.
juce::AudioBuffer<float> recordedAudio (const juce::File& folder);
} // namespace quillon::test
