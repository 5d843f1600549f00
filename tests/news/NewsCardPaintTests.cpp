// The open card as drawn: panel, badge, title cut with an ellipsis, body lines, link line and
// cross, for the one-line and the stacked layout; and the pulsing dot.
#include "DotFixture.h"
#include "editor/EditorFixture.h"

#include <climits>

using namespace quillon::test;

namespace
{
const juce::Colour editorColour (0xFF2A3440); // what the card is drawn over
const juce::String longTitle = "A headline far too long for the card that shows it, so it has to end early somehow";
const juce::String longBody = "Faster loading, two new effects, a cleaner strip, better folders, fewer clicks, "
                              "more themes, quicker exports, smoother zoom, and much more besides that for everyone.";

// The open card of `item` in a parent of the given size, drawn over the editor's colour.
juce::Image renderCard (DotInParent& d, const quillon::NewsItem& item)
{
    d.dot.showItem (&item);
    d.enter();
    juce::Image image (juce::Image::ARGB, d.dot.getWidth(), d.dot.getHeight(), true, juce::SoftwareImageType());
    juce::Graphics g (image);
    g.fillAll (editorColour);
    d.dot.paint (g);
    if (const char* dir = std::getenv ("QUILLON_NEWS_PICTURES"))
    {
        const auto file = juce::File (dir).getChildFile ("card-" + juce::String (image.getWidth()) + "x"
                                                         + juce::String (image.getHeight()) + "-" + item.title.substring (0, 4).trim()
                                                         + (item.url.isEmpty() ? "-plain" : "-link") + ".png");
        file.deleteFile();
        juce::FileOutputStream out (file);
        juce::PNGImageFormat().writeImageToStream (image, out);
    }
    return image;
}

const juce::Colour panel = editorColour.overlaidWith (juce::Colour (0xDB0E0E0F));

// Light text (title, cross) and accent ink stand well apart from the dark panel.
bool isTitleInk (juce::Colour c) { return c.getBrightness() > 0.45f && c.getSaturation() < 0.15f; }
bool isAccentInk (juce::Colour c) { return c.getBlue() > panel.getBlue() + 40 && c.getBlue() > c.getRed() + 15; }
bool isBodyInk (juce::Colour c) { return c.getBrightness() > panel.getBrightness() + 0.12f && c.getSaturation() < 0.15f; }

bool anyIn (const juce::Image& image, juce::Rectangle<int> area, bool (*ink) (juce::Colour))
{
    area = area.getIntersection (image.getBounds());
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (ink (image.getPixelAt (x, y)))
                return true;
    return false;
}

// The runs of columns with ink in `rows`, left to right, each as its x range and ink row range.
struct Run
{
    int left, right, top, bottom;
};
std::vector<Run> inkRuns (const juce::Image& image, juce::Range<int> rows, int right)
{
    std::vector<Run> runs;
    bool inRun = false;
    for (int x = 0; x <= right; ++x)
    {
        int top = INT_MAX, bottom = -1;
        for (int y = rows.getStart(); y < rows.getEnd(); ++y)
            if (x < right && isTitleInk (image.getPixelAt (x, y)))
                top = juce::jmin (top, y), bottom = juce::jmax (bottom, y);
        if (bottom >= 0 && ! inRun)
            runs.push_back ({ x, x, top, bottom });
        else if (bottom >= 0)
            runs.back() = { runs.back().left, x, juce::jmin (runs.back().top, top), juce::jmax (runs.back().bottom, bottom) };
        inRun = bottom >= 0;
    }
    return runs;
}

// A cut title ends in three small dots sitting low on the line, right before `rightEdge`.
void expectEllipsisBefore (const juce::Image& image, juce::Range<int> rows, int rightEdge)
{
    const auto runs = inkRuns (image, rows, rightEdge);
    ASSERT_GE (runs.size(), 5u);
    const auto letterTop = std::min_element (runs.begin(), runs.end(), [] (auto a, auto b) { return a.top < b.top; })->top;
    for (size_t i = runs.size() - 3; i < runs.size(); ++i)
    {
        SCOPED_TRACE ("dot " + std::to_string (i));
        EXPECT_LE (runs[i].right - runs[i].left, 3);
        EXPECT_LE (runs[i].bottom - runs[i].top, 3);
        EXPECT_GT (runs[i].top, letterTop + 4); // low on the line, not a letter cut in half
    }
    EXPECT_GT (runs.back().right, rightEdge - 12); // the text runs right up to its box
}

int textLines (const juce::Image& image, juce::Rectangle<int> area)
{
    int lines = 0;
    bool inLine = false;
    for (int y = area.getY(); y < area.getBottom(); ++y)
    {
        const bool ink = anyIn (image, { area.getX(), y, area.getWidth(), 1 }, isBodyInk);
        lines += ink && ! inLine ? 1 : 0;
        inLine = ink;
    }
    return lines;
}
} // namespace

TEST_F (NewsTest, OneLineCardShowsBadgeAndTitleAndCutsALongTitleWithAnEllipsis)
{
    server.serve (R"({"items":[]})");
    DotInParent d (200, 50, server.root());
    const auto image = renderCard (d, sampleItem (longTitle));
    ASSERT_EQ (image.getBounds(), juce::Rectangle<int> (0, 0, 192, 42));

    // Panel over the editor, its border a little lighter, the corners rounded off.
    EXPECT_TRUE (looksLike (image.getPixelAt (100, 2), panel));
    EXPECT_TRUE (looksLike (image.getPixelAt (0, 0), editorColour, 6));
    EXPECT_GT (image.getPixelAt (100, 0).getBrightness(), panel.getBrightness() + 0.05f);

    // Badge "UPDATE" in the accent, inside its 48-pixel box; no body in this layout.
    EXPECT_TRUE (anyIn (image, { 10, 6, 48, 30 }, isAccentInk));
    EXPECT_FALSE (anyIn (image, { 10 + 48, 6, 192, 30 }, isAccentInk));
    // Title from x = 58 to 58 + 154 - 48 = 164, ending in an ellipsis; nothing of it under the cross.
    expectEllipsisBefore (image, { 6, 36 }, 164);
    EXPECT_FALSE (anyIn (image, { 164, 6, 166 + 9 - 164, 30 }, isTitleInk));
    // The cross, dim, in the 26 x 26 corner.
    EXPECT_EQ (d.dot.closeArea, juce::Rectangle<int> (166, 0, 26, 26));
    EXPECT_TRUE (anyIn (image, { 175, 9, 8, 8 }, [] (juce::Colour c) { return c.getBrightness() > 0.3f; }));
    EXPECT_FALSE (anyIn (image, { 175, 9, 8, 8 }, [] (juce::Colour c) { return c.getBrightness() > 0.75f; }));
}

TEST_F (NewsTest, OneLineCardWithAShortTitleShowsTheArrowOnlyWithALink)
{
    server.serve (R"({"items":[]})");
    DotInParent d (200, 50, server.root());
    auto item = sampleItem ("Hi");
    item.kind = "NEWS";
    const auto withLink = renderCard (d, item);
    const auto linkRuns = inkRuns (withLink, { 6, 36 }, 164);
    d.exit();
    item.url = {};
    const auto plain = renderCard (d, item);
    const auto plainRuns = inkRuns (plain, { 6, 36 }, 164);
    ASSERT_FALSE (plainRuns.empty());
    EXPECT_EQ (plainRuns.front().left, linkRuns.front().left); // title at 34 + 10 after the "NEWS" badge
    EXPECT_GE (plainRuns.front().left, 44);
    EXPECT_GT (linkRuns.back().right, plainRuns.back().right + 10); // "  →" after the title
}

TEST_F (NewsTest, StackedCardShowsBadgeTitleWrappedBodyAndTheLinkLine)
{
    server.serve (R"({"items":[]})");
    DotInParent d (1600, 120, server.root());
    auto item = sampleItem (longTitle);
    item.body = longBody;
    const auto image = renderCard (d, item);
    ASSERT_EQ (image.getBounds(), juce::Rectangle<int> (0, 0, 320, 104));

    // k = 14, h = 18, c = 15, m = 92 - 14 - 18 - 15 = 45: badge, title, body of 3 lines, link line.
    EXPECT_TRUE (anyIn (image, { 10, 6, 60, 14 }, isAccentInk));
    expectEllipsisBefore (image, { 20, 38 }, 10 + 286);
    EXPECT_FALSE (anyIn (image, { 296, 20, 24, 18 }, isTitleInk));
    const int bodyLines = textLines (image, { 10, 38, 300, 45 });
    EXPECT_GE (bodyLines, 2); // wrapped
    EXPECT_LE (bodyLines, 3);
    EXPECT_TRUE (anyIn (image, { 10, 83, 100, 15 }, isAccentInk)); // "Read more →"
    EXPECT_FALSE (anyIn (image, { 10, 38, 300, 45 }, isAccentInk));
    EXPECT_EQ (d.dot.closeArea, juce::Rectangle<int> (294, 0, 26, 26));

    // Without a link the body may use the link line's room, and no accent appears below the badge.
    d.exit();
    item.url = {};
    const auto plain = renderCard (d, item);
    EXPECT_FALSE (anyIn (plain, { 10, 21, 300, 77 }, isAccentInk));
    EXPECT_LE (textLines (plain, { 10, 38, 300, 60 }), 4); // m = 60: at most 60 / 14 = 4 lines
}

TEST_F (NewsTest, HoveringTheCrossBrightensIt)
{
    server.serve (R"({"items":[]})");
    DotInParent d (1600, 120, server.root());
    const auto dim = renderCard (d, sampleItem());
    d.moveTo ({ 300.0f, 10.0f });
    ASSERT_TRUE (d.dot.closeHovered);
    juce::Image bright (juce::Image::ARGB, 320, 104, true, juce::SoftwareImageType());
    {
        juce::Graphics g (bright);
        g.fillAll (editorColour);
        d.dot.paint (g);
    }
    float dimPeak = 0.0f, brightPeak = 0.0f;
    for (int y = 9; y < 18; ++y)
        for (int x = 303; x < 312; ++x)
            dimPeak = juce::jmax (dimPeak, dim.getPixelAt (x, y).getBrightness()),
            brightPeak = juce::jmax (brightPeak, bright.getPixelAt (x, y).getBrightness());
    EXPECT_GT (brightPeak, dimPeak + 0.2f);
}

TEST_F (NewsTest, TheDotPulsesAroundItsCentre)
{
    server.serve (R"({"items":[]})");
    DotInParent d (1600, 120, server.root());
    const auto item = sampleItem();
    d.dot.showItem (&item);
    juce::Image image (juce::Image::ARGB, 16, 16, true, juce::SoftwareImageType());
    {
        juce::Graphics g (image);
        d.dot.paint (g);
    }
    // The 6-pixel dot is opaque accent at the centre; the corners stay clear at any phase.
    EXPECT_EQ (image.getPixelAt (8, 8).getARGB(), 0xFF8FA9D4u);
    EXPECT_EQ (image.getPixelAt (7, 7).getARGB(), 0xFF8FA9D4u);
    EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (15, 15).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (8, 0).getAlpha(), 0); // the halo is at most 14 pixels wide
}
