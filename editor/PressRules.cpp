/*
 * Maps a press's modifiers and buttons to one action, and zooming presses or wheel movements to
 * span factors, without keeping state.
 */
#include "editor/PressRules.h"

namespace quillon
{
PressAction pressActionFor (const juce::ModifierKeys& mods) noexcept
{
    // Tested first, since the right-button and Ctrl tests below would also match these presses.
    if (mods.isCtrlDown() && mods.isShiftDown())
        return mods.isRightButtonDown() ? PressAction::zoomOut : PressAction::zoomIn;
    if (mods.isRightButtonDown())
        return PressAction::menu;
    if (mods.isCtrlDown())
        return PressAction::pause;
    if (mods.isAltDown())
        return PressAction::preview;
    if (mods.isMiddleButtonDown())
        return PressAction::scroll;
    return PressAction::select;
}

double zoomFactorFor (PressAction action) noexcept
{
    return action == PressAction::zoomOut ? 2.0 : 0.5;
}

double wheelZoomFactor (const juce::ModifierKeys& mods, const juce::MouseWheelDetails& wheel) noexcept
{
    if (! mods.isCtrlDown())
        return 0.0;
    // The factors are reciprocal: a 10 s span goes to 8 s and back to 10 s.
    return wheel.deltaY > 0.0f ? 0.8 : 1.25;
}
} // namespace quillon
