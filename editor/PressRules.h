#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace quillon
{
// The mouse rules both strips (the loop's and the history's) follow.

// What a press does: the first matching modifier or button decides.
enum class PressAction
{
    zoomIn,  // Ctrl+Shift
    zoomOut, // Ctrl+Shift with the right button
    menu,    // right button
    pause,   // Ctrl
    preview, // Alt, while held
    scroll,  // middle button
    select   // anything else: select, or drag the selection out when pressed inside it
};
PressAction pressActionFor (const juce::ModifierKeys& mods) noexcept;

// The zoom factor (below 1 zooms in) of a press that zooms, and of a Ctrl+wheel movement (none
// without Ctrl: 0).
double zoomFactorFor (PressAction action) noexcept;
double wheelZoomFactor (const juce::ModifierKeys& mods, const juce::MouseWheelDetails& wheel) noexcept;

// A selecting drag over fewer frames is taken for a click and leaves no selection.
inline constexpr int shortestSelectionFrames = 64;
// How far a press inside the selection has to move before the clip is dragged out.
inline constexpr int exportDragPixels = 5;
// The narrowest zoom.
inline constexpr double shortestViewSeconds = 0.25;
} // namespace quillon
