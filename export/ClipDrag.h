#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace quillon
{
// Takes a finished clip file from the export: in the product, the operating system's drag.
using ClipDrag = std::function<void (const juce::File& clip)>;

// Starts the operating system's external drag of the clip from `source`, which must be handling
// a mouse press or drag and must outlive the returned function. The drop target copies the file
// (moving is not allowed); the outcome of the drop is the target's business.
ClipDrag externalFileDrag (juce::Component& source);
} // namespace quillon
