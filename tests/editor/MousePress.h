#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace quillon::test
{
using Mods = juce::ModifierKeys;
inline constexpr int leftButton = Mods::leftButtonModifier, rightButton = Mods::rightButtonModifier,
                     middleButton = Mods::middleButtonModifier, ctrlKey = Mods::ctrlModifier,
                     shiftKey = Mods::shiftModifier, altKey = Mods::altModifier;

// A mouse event of the main mouse at `at` in the component, for a press that went down at `downAt`.
inline juce::MouseEvent mouseEventAt (juce::Component& c, juce::Point<float> at, Mods mods, juce::Point<float> downAt)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, mods,
                             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                             juce::MouseInputSource::defaultTiltY, &c, &c, now, downAt, now, 1, at != downAt);
}

// One press of the buttons and keys in `flags` at x (y in the middle of a 120-pixel strip), with
// the drags and the release of that press, delivered as the framework delivers them.
class MousePress
{
public:
    MousePress (juce::Component& target, float x, int flags, float y = 60.0f)
        : component (target), down (x, y), at (x, y), mods (flags)
    {
        component.mouseDown (mouseEventAt (component, down, mods, down));
    }

    MousePress& dragTo (float x, float y)
    {
        at = { x, y };
        component.mouseDrag (mouseEventAt (component, at, mods, down));
        return *this;
    }
    MousePress& dragTo (float x) { return dragTo (x, down.y); }

    void release() { component.mouseUp (mouseEventAt (component, at, mods, down)); }

private:
    juce::Component& component;
    juce::Point<float> down, at;
    Mods mods;
};

inline void click (juce::Component& target, float x, int flags = leftButton) { MousePress (target, x, flags).release(); }

inline void wheel (juce::Component& target, float x, int flags, float deltaX, float deltaY)
{
    juce::MouseWheelDetails details {};
    details.deltaX = deltaX;
    details.deltaY = deltaY;
    target.mouseWheelMove (mouseEventAt (target, { x, 60.0f }, Mods (flags), { x, 60.0f }), details);
}
} // namespace quillon::test
