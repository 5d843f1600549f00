#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace quillon::test
{
// The built Quillon.vst3 bundle.
juce::File builtBundle();

// The shared library inside the bundle that a Linux host opens.
juce::File builtLibrary();

// The bundle's plug-in descriptions as the framework's VST3 scanner reads them.
juce::OwnedArray<juce::PluginDescription> scanBuiltBundle();

// A new instance of the built plug-in, as a host creates one; null (with a test failure) if it
// cannot be made.
std::unique_ptr<juce::AudioPluginInstance> loadBuiltPlugin (double sampleRate = 48000.0, int blockSize = 512);
} // namespace quillon::test
