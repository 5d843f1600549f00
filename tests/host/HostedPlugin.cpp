/*
 * Locates the built VST3 bundle by a path fixed at compile time, scans it and instantiates the
 * first plug-in the scan finds, going through the same format class for both steps. Each load
 * scans the bundle afresh.
 */
#include "host/HostedPlugin.h"

#include <gtest/gtest.h>

namespace quillon::test
{
juce::File builtBundle()
{
    return juce::File (QUILLON_VST3_BUNDLE);
}

juce::File builtLibrary()
{
    return builtBundle().getChildFile ("Contents/x86_64-linux/Quillon.so");
}

juce::OwnedArray<juce::PluginDescription> scanBuiltBundle()
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, builtBundle().getFullPathName());
    return found;
}

std::unique_ptr<juce::AudioPluginInstance> loadBuiltPlugin (double sampleRate, int blockSize)
{
    const auto found = scanBuiltBundle();
    // Checked before the dereference below, because indexing an empty OwnedArray gives a null
    // pointer.
    if (found.isEmpty())
    {
        ADD_FAILURE() << "no plug-in found in " << builtBundle().getFullPathName();
        return {};
    }
    juce::VST3PluginFormat format;
    juce::String error;
    auto instance = format.createInstanceFromDescription (*found[0], sampleRate, blockSize, error);
    if (instance == nullptr)
        ADD_FAILURE() << "could not instantiate: " << error;
    return instance;
}
} // namespace quillon::test
