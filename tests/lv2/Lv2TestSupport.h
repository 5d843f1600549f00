#pragma once

#include "lv2/Lv2Host.h"

#include <juce_data_structures/juce_data_structures.h>

#include <memory>

// The built LV2 bundle in the lilv host, and its state blob in the form the plug-in stores it.
namespace quillon::test
{
// The folder that holds the built Quillon.lv2 bundle, as an LV2_PATH.
std::string builtLv2Path();

// A new instance of the built plug-in at 48 kHz, or null (with a test failure).
std::unique_ptr<Lv2Instance> makeLv2Instance (int maxBlock = 512);

// The processor's blob as the plug-in stores it (one base64 string under its state key), empty
// when it stores none.
juce::MemoryBlock blobOf (Lv2Instance& plugin);
juce::MemoryBlock blobOf (const juce::ValueTree& tree);
Lv2Instance::Property stateProperty (const juce::MemoryBlock& blob);

// The loop length of a restored blob is applied on the plug-in's message thread, so a blob saved
// right after a restore can still carry the old one for a moment.
bool waitForBlob (Lv2Instance& plugin, const juce::MemoryBlock& expected);

// The changed column of the settings table, recording into a fresh folder of this run rather
// than into the table's own path.
juce::ValueTree changedSettings();

// A state folder saved by the plug-in holding these settings, written as jalv writes one.
bool writeStateFolder (const juce::ValueTree& settings, const juce::File& folder);
} // namespace quillon::test
