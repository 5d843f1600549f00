#pragma once

#include "SettingsTable.h"
#include "plugin/QuillonProcessor.h"
#include "support/MessagePump.h"

#include <ostream>

namespace quillon::test
{
// The blob a processor saves, and a blob applied to one the way a host applies it.
juce::MemoryBlock saveState (QuillonProcessor& processor);
void restoreState (QuillonProcessor& processor, const juce::MemoryBlock& blob);

// A tree written with the framework's stream format, and read back (invalid when unreadable).
juce::MemoryBlock blobOf (const juce::ValueTree& tree);
juce::ValueTree treeOf (const juce::MemoryBlock& blob);

// The changed column of the settings table, with the folder inside the test's home folder.
juce::ValueTree nonDefaultSettings();
} // namespace quillon::test

namespace juce
{
// Lets test failures show a blob as the tree it holds.
void PrintTo (const MemoryBlock& blob, std::ostream* os);
} // namespace juce
