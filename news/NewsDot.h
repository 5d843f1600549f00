#pragma once

#include "news/NewsFeed.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace quillon
{
// The news indicator in the top-left corner of its parent: hidden until the feed delivers an
// item, then a pulsing dot that opens into a card while the mouse is over it. A click on the
// card opens the item's link; a click on its cross closes the item for good.
class NewsDot : public juce::Component, public juce::Timer
{
public:
    // Shows the news of the service at `serviceRoot` (the product's: newsServiceRoot).
    explicit NewsDot (const juce::URL& serviceRoot);
    ~NewsDot() override;

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void timerCallback() override;

    // The feed's callback: shows the item as the dot (a null pointer changes nothing).
    void showItem (const NewsItem* delivered);
    // Places the dot or the open card in the parent's top-left corner.
    void updateBounds();

    // The dot (always in the same place), and the card in a parent of the given size.
    static juce::Rectangle<int> dotBounds();
    static juce::Rectangle<int> cardBounds (int parentWidth, int parentHeight);

    static constexpr int pulseIntervalMs = 41;
    static constexpr juce::uint32 newsAccent = 0xFF8FA9D4, newsPanel = 0xFF0E0E0F, newsText = 0xFFF4F4F2,
                                  cardBorder = 0x3DFFFFFF;

    NewsFeed feed;
    NewsItem item;
    juce::Rectangle<int> closeArea;
    bool expanded = false;
    bool closeHovered = false;

private:
    void expand();
    void paintDot (juce::Graphics& g);
    void paintCard (juce::Graphics& g);
    void paintOneLine (juce::Graphics& g, float contentWidth, float contentHeight);
    void paintStacked (juce::Graphics& g, float contentWidth, float contentHeight);
    void paintCross (juce::Graphics& g);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NewsDot)
};
} // namespace quillon
