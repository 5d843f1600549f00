#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace quillon
{
// What the editor hands a finished clip file to: in the product, the operating system's drag.
using ClipDrag = std::function<void (const juce::File& clip)>;

// Starts the operating system's external drag of the clip from `source`, which must be handling
// a mouse press or drag and must outlive the returned function. The drop target copies the file
// (moving is not allowed); the outcome of the drop is the target's business.
ClipDrag externalFileDrag (juce::Component& source);

// Whether a drag may be handed a clip that is still being written. On X11 the framework sends the
// drop to the target when the button is released, then delivers the release to the source
// component's mouseUp, and only after that, on the same message thread, answers the target's
// request for the file list: a clip finished in mouseUp is complete before any target learns its
// name. On Windows the framework runs the drag on a thread of its own and the target reads the
// file as soon as it is dropped, so the drag starts only once the clip is complete.
#if JUCE_LINUX
inline constexpr bool dragNamesTheFileOnlyAfterMouseUp = true;
#else
inline constexpr bool dragNamesTheFileOnlyAfterMouseUp = false;
#endif
} // namespace quillon
