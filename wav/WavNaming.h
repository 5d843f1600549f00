#pragma once

#include <juce_core/juce_core.h>

namespace quillon
{
// "Quillon_" + the local time as %Y%m%d_%H%M%S + ".wav", e.g. Quillon_20261215_064900.wav: the
// name of recording segments and of exported clips alike.
juce::String timeStampedWavName (juce::Time when);

// That name inside `folder`, or the first free "(2)", "(3)"... variant of it when it is taken.
// Only a name free at the moment of the call: two writers in one process that pick and create
// their files under one lock never end up with the same file.
juce::File timeStampedWavFile (const juce::File& folder, juce::Time when);

// Creates the folder and its missing parents. Unlike the framework's createDirectory it also
// succeeds when another thread or process creates the folder or one of its parents at the same
// moment (two instances starting to record in folders under one new parent).
bool createWavFolder (const juce::File& folder);
} // namespace quillon
