/*
 * Finds the built plug-in, loads it through JUCE's VST3 host and reads or rewrites what it saves.
 * Paths start from builtBundle, so the environment variable redirects the scan, the loading and
 * the library path together. A settings change runs from the host's XML to the component blob
 * inside it, to the tree at the front of that blob, and back the same way. Nothing is cached
 * between calls.
 */
#include "HostedPlugin.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

namespace quillon::test
{
juce::File builtBundle()
{
    // The packaging tests point the host at the bundle an installed package put in place.
    const auto installed = juce::SystemStats::getEnvironmentVariable ("QUILLON_VST3_BUNDLE", {});
    // An unset or empty variable falls back to the path compiled in.
    return juce::File (installed.isNotEmpty() ? installed : juce::String (QUILLON_VST3_BUNDLE));
}

juce::File builtLibrary()
{
#if JUCE_WINDOWS
    return builtBundle().getChildFile ("Contents/x86_64-win/Quillon.vst3");
#else
    return builtBundle().getChildFile ("Contents/x86_64-linux/Quillon.so");
#endif
}

#ifdef QUILLON_PLAIN_GAIN_BUNDLE
// Defined only where the build sets the macro, although the header declares it regardless; a
// target that calls it without the macro fails to link.
juce::File plainGainBundle()
{
    return juce::File (QUILLON_PLAIN_GAIN_BUNDLE);
}
#endif

namespace
{
// The file the framework's scanner takes: the bundle, or on Windows the module inside it.
juce::String scannedPath (const juce::File& bundle)
{
#if JUCE_WINDOWS
    // The module inside has the same file name as the bundle, so this works for the plain gain
    // bundle too.
    return bundle.getChildFile ("Contents/x86_64-win").getChildFile (bundle.getFileName()).getFullPathName();
#else
    return bundle.getFullPathName();
#endif
}
} // namespace

juce::OwnedArray<juce::PluginDescription> scanBuiltBundle()
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, scannedPath (builtBundle()));
    return found;
}

std::unique_ptr<juce::AudioPluginInstance> loadPlugin (const juce::File& bundle, double sampleRate, int blockSize)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, scannedPath (bundle));
    if (found.isEmpty())
    {
        ADD_FAILURE() << "no plug-in found in " << bundle.getFullPathName();
        return {};
    }
    juce::String error;
    // The first description found is the one instantiated. On failure the result is null and the
    // reason arrives in error.
    auto instance = format.createInstanceFromDescription (*found[0], sampleRate, blockSize, error);
    if (instance == nullptr)
        ADD_FAILURE() << "could not instantiate: " << error;
    return instance;
}

std::unique_ptr<juce::AudioPluginInstance> loadBuiltPlugin (double sampleRate, int blockSize)
{
    return loadPlugin (builtBundle(), sampleRate, blockSize);
}

// Gives an empty block when the state is not JUCE's binary XML or has no such element;
// changeSettings then finds no settings tree in it and returns false.
juce::MemoryBlock componentState (const juce::MemoryBlock& hostState)
{
    juce::MemoryBlock component;
    if (const auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize()))
        if (const auto* element = xml->getChildByName ("IComponent"))
            component.fromBase64Encoding (element->getAllSubText());
    return component;
}

// Expects a hostState that parses and holds the element. changeSettings gets here only after
// componentState has found it in the same state.
juce::MemoryBlock withComponentState (const juce::MemoryBlock& hostState, const juce::MemoryBlock& component)
{
    auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());
    auto* element = xml->getChildByName ("IComponent");
    element->deleteAllTextElements();
    // This is JUCE's own base64 form, which begins with the byte count; fromBase64Encoding in
    // componentState expects the same form.
    element->addTextElement (component.toBase64Encoding());
    juce::MemoryBlock result;
    juce::AudioProcessor::copyXmlToBinary (*xml, result);
    return result;
}

bool changeSettings (juce::AudioPluginInstance& plugin, const std::function<void (juce::ValueTree&)>& edit)
{
    juce::MemoryBlock hostState;
    plugin.getStateInformation (hostState);
    const auto component = componentState (hostState);
    auto tree = juce::ValueTree::readFromData (component.getData(), component.getSize());
    if (! tree.hasType ("Quillon"))
        return false;
    // The blob does not say here where the tree ends, so the unedited tree is written out again to
    // measure it. This must happen before edit, which may change the length, and it relies on the
    // tree being written back at the size it was read.
    juce::MemoryOutputStream own;
    tree.writeToStream (own);
    const auto ownSize = own.getDataSize();

    edit (tree);
    juce::MemoryOutputStream changed;
    tree.writeToStream (changed);
    // Whatever followed the old tree is carried over unchanged: with a 900-byte blob and a
    // 700-byte tree, the last 200 bytes go after the edited tree, however long that is now.
    changed.write (static_cast<const char*> (component.getData()) + ownSize, component.getSize() - ownSize);
    const auto restored = withComponentState (hostState, changed.getMemoryBlock());
    plugin.setStateInformation (restored.getData(), (int) restored.getSize());
    return true;
}

juce::AudioBuffer<float> recordedAudio (const juce::File& folder)
{
    // Time-stamped names sort in the order the files were opened (the test makes none within
    // one second of another).
    auto files = folder.findChildFiles (juce::File::findFiles, false, "Quillon*.wav");
    files.sort();
    juce::AudioBuffer<float> all (2, 0);
    juce::WavAudioFormat wav;
    for (const auto& f : files)
    {
        std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (f.createInputStream().release(), true));
        if (reader == nullptr)
        {
            ADD_FAILURE() << "unreadable " << f.getFullPathName();
            // The failure is recorded and the remaining files are still read, so later audio moves
            // up by the length of the skipped file.
            continue;
        }
        const int start = all.getNumSamples();
        // The last argument keeps the audio gathered so far. After a file of 48000 frames, one of
        // 24000 is read in at 48000 and the total becomes 72000.
        all.setSize (2, start + (int) reader->lengthInSamples, true);
        reader->read (&all, start, (int) reader->lengthInSamples, 0, true, true);
    }
    return all;
}
} // namespace quillon::test
