/*
 * Switches one component between a small pulsing dot and an open card as the mouse moves. The
 * feed's callback copies the item in and makes the component visible. Entering or clicking the dot
 * expands it and stops the pulse timer; leaving collapses it and starts the timer again. Closing
 * the card hides the component and dismisses the item in the feed.
 */
#include "news/NewsDot.h"

#include "news/NewsService.h"
#include "platform/DesktopLauncher.h"

namespace quillon
{
NewsDot::NewsDot (const juce::URL& serviceRoot)
    : feed ([this] (const NewsItem* delivered) { showItem (delivered); }, serviceRoot)
{
    setVisible (false);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

NewsDot::~NewsDot() = default;

juce::Rectangle<int> NewsDot::dotBounds()
{
    return { 4, 4, 16, 16 };
}

juce::Rectangle<int> NewsDot::cardBounds (int parentWidth, int parentHeight)
{
    // A parent 400 wide and 60 high gives a card of 320 by 52. The height never goes below 28,
    // even in a parent too low for it.
    return { 4, 4, juce::jmin (parentWidth - 8, 320), juce::jlimit (28, 104, parentHeight - 8) };
}

void NewsDot::showItem (const NewsItem* delivered)
{
    if (delivered == nullptr)
        return;
    item = *delivered;
    updateBounds();
    setVisible (true);
    startTimer (pulseIntervalMs);
}

void NewsDot::updateBounds()
{
    if (auto* parent = getParentComponent())
        setBounds (expanded ? cardBounds (parent->getWidth(), parent->getHeight()) : dotBounds());
}

void NewsDot::expand()
{
    expanded = true;
    stopTimer();
    toFront (false);
    updateBounds();
    repaint();
}

void NewsDot::mouseEnter (const juce::MouseEvent&)
{
    if (! expanded)
        expand();
}

void NewsDot::mouseExit (const juce::MouseEvent&)
{
    closeHovered = false;
    if (! expanded)
        return;
    expanded = false;
    startTimer (pulseIntervalMs);
    updateBounds();
    repaint();
}

void NewsDot::mouseMove (const juce::MouseEvent& e)
{
    // closeArea is set when the card is painted, so until the first paint it is empty and contains
    // no point.
    const bool hovered = expanded && closeArea.contains (e.getPosition());
    if (hovered != closeHovered)
    {
        closeHovered = hovered;
        repaint();
    }
}

void NewsDot::mouseUp (const juce::MouseEvent& e)
{
    if (! expanded)
    {
        expand(); // a click on the dot opens the card, as on a touch screen
        return;
    }
    if (closeArea.contains (e.getPosition()))
    {
        feed.dismiss (item.id);
        expanded = false;
        stopTimer();
        setVisible (false);
        return;
    }
    if (item.url.isNotEmpty())
        quillon::platform::openInDesktop (item.url); // the card stays open either way
}

void NewsDot::timerCallback()
{
    repaint();
}
} // namespace quillon
