// The news indicator: where it sits, its states under the mouse, closing an item for good and
// opening its link.
#include "DotFixture.h"

#include "editor/QuillonEditor.h"
#include "support/FakeOpener.h"

using namespace quillon;
using namespace quillon::test;

namespace
{
const std::string oneItem = R"({"items":[{"id":"a1","kind":"update","title":"Version 1.1","body":"B","url":"https://orvaneaudio.com/1.1"}]})";
} // namespace

TEST_F (NewsTest, DotAndCardGeometryFollowTheParent)
{
    struct Case
    {
        int w, h;
        juce::Rectangle<int> card;
    };
    // The expected card is the parent less 4 pixels on each side, at most 320 x 104 and at least
    // 28 high. So 200 x 50 gives 192 x 42, while 400 x 30 would leave 22 and gets 28, which
    // reaches past the parent's bottom edge. At 328 the full width of 320 just fits.
    for (const auto c : { Case { 200, 50, { 4, 4, 192, 42 } }, Case { 1000, 300, { 4, 4, 320, 104 } },
                          Case { 1600, 120, { 4, 4, 320, 104 } }, Case { 400, 30, { 4, 4, 320, 28 } },
                          Case { 328, 68, { 4, 4, 320, 60 } }, Case { 400, 67, { 4, 4, 320, 59 } } })
    {
        SCOPED_TRACE (juce::String (c.w) + " x " + juce::String (c.h));
        server.serve (R"({"items":[]})");
        DotInParent d (c.w, c.h, server.root());
        d.dot.showItem (nullptr);
        EXPECT_FALSE (d.dot.isVisible());
        const auto item = sampleItem();
        d.dot.showItem (&item);
        EXPECT_EQ (d.dot.getBounds(), juce::Rectangle<int> (4, 4, 16, 16));
        d.enter();
        EXPECT_EQ (d.dot.getBounds(), c.card);
        d.exit();
        EXPECT_EQ (d.dot.getBounds(), juce::Rectangle<int> (4, 4, 16, 16));
    }
}

TEST_F (NewsTest, DotStatesUnderTheMouse)
{
    server.serve (R"({"items":[]})");
    DotInParent d (1000, 300, server.root());
    // The empty feed is let through first, so that its delivery cannot fall among the states set
    // by hand below.
    ASSERT_TRUE (d.fed());

    // Waiting: hidden, no timer, with the pointing hand ready.
    EXPECT_FALSE (d.dot.isVisible());
    EXPECT_FALSE (d.dot.isTimerRunning());
    EXPECT_EQ (d.dot.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));

    // Dot: shown and pulsing.
    const auto item = sampleItem();
    d.dot.showItem (&item);
    EXPECT_TRUE (d.dot.isVisible());
    // 41 ms between ticks is about 24 steps a second.
    EXPECT_EQ (d.dot.getTimerInterval(), 41);
    EXPECT_EQ (d.dot.item.title, item.title);

    // Card on hover, in front of its siblings, back to the pulsing dot on leaving.
    juce::Component sibling;
    // Added after the indicator, the sibling takes index 1 and lies in front; the indicator has
    // index 1 below only because opening the card moved it forward.
    d.parent.addAndMakeVisible (sibling);
    d.enter();
    EXPECT_TRUE (d.dot.expanded);
    EXPECT_FALSE (d.dot.isTimerRunning());
    EXPECT_EQ (d.parent.getIndexOfChildComponent (&d.dot), 1);
    // A second enter without an exit must not close the card, just as the second exit below must
    // not open it.
    d.enter();
    EXPECT_TRUE (d.dot.expanded);
    d.exit();
    EXPECT_FALSE (d.dot.expanded);
    EXPECT_EQ (d.dot.getTimerInterval(), 41);
    d.exit();
    EXPECT_FALSE (d.dot.expanded);

    // A click on the dot (a touch screen never hovers) opens the card.
    d.releaseAt ({ 8.0f, 8.0f });
    EXPECT_TRUE (d.dot.expanded);
    EXPECT_FALSE (d.dot.isTimerRunning());
    EXPECT_EQ (d.dot.getWidth(), 320);

    // The cross brightens while hovered; hovering only counts in the open card.
    juce::Image image (juce::Image::ARGB, 320, 104, true);
    {
        // The parent is on no desktop, so the card is painted only when the test does it. The
        // tests here do so before they use the cross.
        juce::Graphics g (image);
        d.dot.paint (g);
    }
    // The square sits in the card's top right corner: 320 - 26 = 294.
    EXPECT_EQ (d.dot.closeArea, juce::Rectangle<int> (294, 0, 26, 26));
    struct Move
    {
        juce::Point<float> at;
        bool hovered;
    };
    // The moves probe the edges of that square: x from 294 to 319 and y from 0 to 25 are inside,
    // while x = 293 and y = 26 are just outside.
    for (const auto m : { Move { { 294.0f, 0.0f }, true }, Move { { 319.0f, 25.0f }, true }, Move { { 293.0f, 10.0f }, false },
                          Move { { 300.0f, 26.0f }, false }, Move { { 310.0f, 10.0f }, true }, Move { { 100.0f, 50.0f }, false } })
    {
        d.moveTo (m.at);
        EXPECT_EQ (d.dot.closeHovered, m.hovered) << m.at.toString();
    }
    // The last move of the loop ended off the cross, so it is hovered again to give the exit
    // something to clear.
    d.moveTo ({ 310.0f, 10.0f });
    d.exit();
    EXPECT_FALSE (d.dot.closeHovered);
    d.moveTo ({ 310.0f, 10.0f });
    EXPECT_FALSE (d.dot.closeHovered); // collapsed: the dot has no cross
}

TEST_F (NewsTest, ClosingByTheCrossHidesTheItemForGoodAndANewIndicatorDoesNotShowIt)
{
    server.serve (oneItem);
    {
        DotInParent d (1600, 120, server.root());
        // Here the item comes from the server rather than from showItem, so the wait covers the
        // request and its delivery.
        ASSERT_TRUE (pumpUntil ([&] { return d.dot.isVisible(); }));
        EXPECT_EQ (d.dot.item.id, "a1");
        d.enter();
        juce::Image image (juce::Image::ARGB, d.dot.getWidth(), d.dot.getHeight(), true);
        juce::Graphics g (image);
        d.dot.paint (g);
        // This point lies in the cross's square, x 294 to 319 and y 0 to 25.
        d.releaseAt ({ 310.0f, 12.0f });
        EXPECT_FALSE (d.dot.isVisible());
        EXPECT_FALSE (d.dot.expanded);
        EXPECT_FALSE (d.dot.isTimerRunning());
        EXPECT_EQ (storedDismissed(), "a1");
        // Leaving the hidden card starts nothing again.
        d.exit();
        EXPECT_FALSE (d.dot.isTimerRunning());
    }
    // The first indicator is gone by now, so only the stored id can tell this one that the item
    // was closed.
    DotInParent reopened (1600, 120, server.root());
    ASSERT_TRUE (reopened.fed());
    // The second request shows that the new indicator did ask the server again, and so was sent
    // the closed item once more. It stays hidden because of the stored id, not for want of an
    // item.
    EXPECT_EQ (server.requestCount(), 2);
    EXPECT_FALSE (reopened.dot.isVisible());
}

TEST_F (NewsTest, TheTestItemClosedByTheCrossComesBackInTheNextIndicator)
{
    // With this variable set an item with the id "test" appears although the server's list is
    // empty.
    setenv ("ORVANE_NEWS_TEST", "1", 1);
    server.serve (R"({"items":[]})");
    for (int opening = 0; opening < 2; ++opening)
    {
        DotInParent d (1600, 120, server.root());
        ASSERT_TRUE (pumpUntil ([&] { return d.dot.isVisible(); }));
        EXPECT_EQ (d.dot.item.id, "test");
        // The click falls on the 16 x 16 dot and opens the card; the one after painting lands on
        // the cross and closes the item.
        d.releaseAt ({ 8.0f, 8.0f });
        juce::Image image (juce::Image::ARGB, d.dot.getWidth(), d.dot.getHeight(), true);
        juce::Graphics g (image);
        d.dot.paint (g);
        d.releaseAt ({ 300.0f, 5.0f });
        EXPECT_FALSE (d.dot.isVisible());
    }
    // Closing the test item stores nothing, which is why the second round of the loop could show
    // it again.
    EXPECT_FALSE (newsStateFile().exists());
}

TEST_F (NewsTest, AClickOnTheCardOpensTheLinkAndKeepsItOpen)
{
    FakeOpener opener (makeScratchFolder ("news-opener"));
    server.serve (R"({"items":[]})");
    DotInParent d (1600, 120, server.root());
    // A shell would act on the "&" and the "$(...)", so this link shows whether the opener gets
    // the whole text as one unchanged argument.
    const juce::String link ("https://orvaneaudio.com/news?a=1&b=$(touch /tmp/x)");
    const auto item = sampleItem ("T", link);
    d.dot.showItem (&item);
    // The first click only opens the card. The second, inside the card but away from the cross, is
    // the one that follows the link.
    d.releaseAt ({ 8.0f, 8.0f });
    d.releaseAt ({ 100.0f, 50.0f });
    EXPECT_TRUE (d.dot.expanded);
    EXPECT_TRUE (d.dot.isVisible());
    ASSERT_TRUE (opener.waitForRun());
    EXPECT_EQ (opener.arguments(), juce::StringArray (link));

    // Without a link the click leaves the card as it is.
    const auto plain = sampleItem ("T", {});
    DotInParent quiet (1600, 120, server.root());
    quiet.dot.showItem (&plain);
    quiet.enter();
    quiet.releaseAt ({ 100.0f, 50.0f });
    EXPECT_TRUE (quiet.dot.expanded);
    EXPECT_TRUE (quiet.dot.isVisible());
}

TEST_F (NewsTest, TheEditorOwnsAHiddenIndicatorAndReplacesItsOpenCardOnResize)
{
    QuillonProcessor processor;
    processor.uiW = 1000;
    processor.uiH = 300;
    QuillonEditor editor (processor);
    ASSERT_NE (editor.newsDot, nullptr);
    EXPECT_EQ (editor.newsDot->getParentComponent(), &editor);
    EXPECT_FALSE (editor.newsDot->isVisible());

    const auto item = sampleItem();
    editor.newsDot->showItem (&item);
    EXPECT_EQ (editor.newsDot->getBounds(), juce::Rectangle<int> (4, 4, 16, 16));
    editor.newsDot->mouseEnter (mouseEventAt (*editor.newsDot, { 2.0f, 2.0f }, Mods(), { 2.0f, 2.0f }));
    EXPECT_EQ (editor.newsDot->getBounds(), juce::Rectangle<int> (4, 4, 320, 104));
    // The card is still open, so the resize has to lay it out again without a mouse event: 50 - 8
    // = 42 high, then 40 - 8 = 32, with the width held at 320 since 400 - 8 is more.
    editor.setSize (400, 50);
    EXPECT_EQ (editor.newsDot->getBounds(), juce::Rectangle<int> (4, 4, 320, 42));
    editor.setSize (400, 40);
    EXPECT_EQ (editor.newsDot->getBounds(), juce::Rectangle<int> (4, 4, 320, 32));
}
