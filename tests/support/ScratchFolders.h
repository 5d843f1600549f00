#pragma once

#include <juce_core/juce_core.h>

namespace quillon::test
{
// The run's HOME (on Windows its temporary folder), the isolated folder the test or benchmark
// main set up.
juce::File scratchHome();

// A fresh folder inside the run's HOME, named after `name` (numbered when that is taken).
juce::File makeScratchFolder (const juce::String& name);
} // namespace quillon::test
