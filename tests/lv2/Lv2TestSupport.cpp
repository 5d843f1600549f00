/*
 * Turns plug-in state between three forms, a settings tree, a raw blob and the base64 string
 * property that an LV2 host saves and restores, so that tests can compare them. writeStateFolder
 * runs the whole path: tree to blob, blob to property, restore into a new instance, wait until the
 * instance reports the same blob, then save.
 */
#include "lv2/Lv2TestSupport.h"
#include "plugin/SettingsTable.h"
#include "support/ScratchFolders.h"
#include "support/Waiting.h"

#include <gtest/gtest.h>

namespace quillon::test
{
namespace
{
const std::string stateKey = std::string (QUILLON_LV2_URI) + ":StateString";
const std::string atomString = "http://lv2plug.in/ns/ext/atom#String";
} // namespace

std::string builtLv2Path()
{
    return juce::File (QUILLON_LV2_BUNDLE).getParentDirectory().getFullPathName().toStdString();
}

std::unique_ptr<Lv2Instance> makeLv2Instance (int maxBlock)
{
    auto instance = std::make_unique<Lv2Instance> (builtLv2Path(), QUILLON_LV2_URI, 48000.0, maxBlock);
    EXPECT_TRUE (instance->isValid()) << "could not instantiate " << QUILLON_LV2_URI << " from " << builtLv2Path();
    return instance->isValid() ? std::move (instance) : nullptr;
}

juce::MemoryBlock blobOf (Lv2Instance& plugin)
{
    juce::MemoryBlock blob;
    // The key and the type must both match; with no such property the blob stays empty.
    for (const auto& p : plugin.saveProperties())
        if (p.key == stateKey && p.type == atomString)
            blob.fromBase64Encoding (juce::String::fromUTF8 ((const char*) p.value.data(), (int) p.value.size()));
    return blob;
}

juce::MemoryBlock blobOf (const juce::ValueTree& tree)
{
    juce::MemoryOutputStream out;
    tree.writeToStream (out);
    return out.getMemoryBlock();
}

Lv2Instance::Property stateProperty (const juce::MemoryBlock& blob)
{
    const auto text = blob.toBase64Encoding();
    const auto* bytes = (const uint8_t*) text.toRawUTF8();
    // The extra byte is the terminating null, which belongs to the value of an atom string. A
    // three-byte blob becomes "3." and four characters, so seven bytes here.
    return { stateKey, atomString, { bytes, bytes + text.getNumBytesAsUTF8() + 1 } };
}

bool waitForBlob (Lv2Instance& plugin, const juce::MemoryBlock& expected)
{
    // Each call of the lambda saves the state afresh, so it sees changes made since the last one.
    return waitFor ([&] { return blobOf (plugin) == expected; }, 10000);
}

juce::ValueTree changedSettings()
{
    return settingsTree (&SettingRow::changed).setProperty ("folder", makeScratchFolder ("takes").getFullPathName(), nullptr);
}

bool writeStateFolder (const juce::ValueTree& settings, const juce::File& folder)
{
    auto plugin = makeLv2Instance();
    const auto blob = blobOf (settings);
    // The order matters: the null check guards the calls after it, and saving before the wait
    // could write the old loop length.
    return plugin != nullptr && plugin->restoreProperties ({ stateProperty (blob) }) && waitForBlob (*plugin, blob)
        && plugin->saveStateFolder (folder.getFullPathName().toStdString());
}
} // namespace quillon::test
