/*
 * Draws the news component in its two states, the dot with its halo and the open card. The card
 * picks a one-line or a stacked layout by its height, and each layout hands out the space left to
 * right or top to bottom, clamping every part to what remains. Painting the card also stores
 * closeArea, which the mouse handlers use for hit testing, so it has to follow the current size.
 */
#include "news/NewsDot.h"

namespace quillon
{
namespace
{
const juce::String titleArrow = juce::String ("  ") + juce::String (juce::CharPointer_UTF8 ("\xe2\x86\x92"));
const juce::String readMore (juce::CharPointer_UTF8 ("Read more \xe2\x86\x92"));

juce::Font badgeFont() { return { juce::Font::getDefaultMonospacedFontName(), 10.0f, juce::Font::bold }; }
} // namespace

void NewsDot::paint (juce::Graphics& g)
{
    if (expanded)
        paintCard (g);
    else
        paintDot (g);
}

void NewsDot::paintDot (juce::Graphics& g)
{
    // One pulse every 1.8 s: a halo that grows from 5 to 14 pixels while it fades out.
    const float phase = (float) (juce::Time::getMillisecondCounter() % 1800) / 1800.0f;
    const auto centre = getLocalBounds().toFloat().getCentre();
    const auto accent = juce::Colour (newsAccent);

    // Halfway through a pulse the phase is 0.5, so the halo is 9.5 pixels wide with an alpha of
    // 0.175. At its widest, 14 pixels, it still fits the 16-pixel dot bounds.
    const float halo = 5.0f + 9.0f * phase;
    g.setColour (accent.withAlpha ((1.0f - phase) * 0.35f));
    g.fillEllipse (juce::Rectangle<float> (halo, halo).withCentre (centre));

    g.setColour (accent);
    g.fillEllipse (juce::Rectangle<float> (6.0f, 6.0f).withCentre (centre));
}

void NewsDot::paintCard (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    // The half-pixel inset centres the one-pixel outline on the outer pixels, so the component's
    // edge does not clip it.
    const juce::Rectangle<float> background (0.5f, 0.5f, (float) juce::jmax (w - 1, 0), (float) juce::jmax (h - 1, 0));
    g.setColour (juce::Colour (newsPanel).withAlpha ((juce::uint8) 0xDB));
    g.fillRoundedRectangle (background, 8.0f);
    g.setColour (juce::Colour (cardBorder));
    g.drawRoundedRectangle (background, 8.0f, 1.0f);

    const float contentWidth = (float) juce::jmax (0, w - 20);
    const float contentHeight = (float) juce::jmax (0, h - 12);
    closeArea = { w - juce::jmin (w, 26), 0, juce::jmin (w, 26), juce::jmin (h, 26) };

    // Both layouts draw the badge first and rely on this font and colour being set.
    g.setFont (badgeFont());
    g.setColour (juce::Colour (newsAccent));
    if (h < 60)
        paintOneLine (g, contentWidth, contentHeight);
    else
        paintStacked (g, contentWidth, contentHeight);
    paintCross (g);
}

void NewsDot::paintOneLine (juce::Graphics& g, float t, float v)
{
    // Badge and title side by side; the cross keeps its corner.
    const float a = t - juce::jmin (t, 18.0f);
    // "UPDATE" has six characters and gets 7 * 6 + 6 = 48 pixels, or less when the card is
    // narrower than that.
    const float b = juce::jmin (7.0f * (float) item.kind.length() + 6.0f, a);
    g.drawText (item.kind, juce::Rectangle<float> (10.0f, 6.0f, b, v), juce::Justification::centredLeft, true);

    g.setColour (juce::Colour (newsText));
    g.setFont (juce::Font (12.0f, juce::Font::bold));
    const auto title = item.url.isNotEmpty() ? item.title + titleArrow : item.title;
    g.drawText (title, juce::Rectangle<float> (b + 10.0f, 6.0f, a - b, v), juce::Justification::centredLeft, true);
}

void NewsDot::paintStacked (juce::Graphics& g, float t, float v)
{
    // Badge, title, the body below and "Read more" at the bottom when there is a link.
    const float k = juce::jmin (v, 14.0f);
    g.drawText (item.kind, juce::Rectangle<float> (10.0f, 6.0f, t, k), juce::Justification::centredLeft, true);

    g.setColour (juce::Colour (newsText));
    g.setFont (juce::Font (13.0f, juce::Font::bold));
    const float h = juce::jmin (v - k, 18.0f);
    // The title ends 24 pixels before the right edge, which keeps it left of the drawn cross.
    const float titleWidth = (float) juce::jmax (0, getWidth() - 34);
    g.drawText (item.title, juce::Rectangle<float> (10.0f, 6.0f + k, titleWidth, h), juce::Justification::centredLeft, true);

    const float y = 6.0f + k + h;
    // A card 104 high has 92 pixels of content; badge and title take 14 and 18, leaving 60 from y
    // = 38. A link takes the bottom 15 of those, at y = 83, and the body keeps 45.
    float m = v - k - h;
    if (item.url.isNotEmpty())
    {
        g.setColour (juce::Colour (newsAccent));
        g.setFont (juce::Font (11.5f, juce::Font::plain));
        const float c = juce::jmin (m, 15.0f);
        g.drawText (readMore, juce::Rectangle<float> (10.0f, y + m - c, t, c), juce::Justification::centredLeft, true);
        m -= c;
    }

    g.setColour (juce::Colour (newsText).withAlpha ((juce::uint8) 0xA3));
    g.setFont (juce::Font (11.5f, juce::Font::plain));
    const int bodyHeight = (int) m;
    // Each line counts as 14 pixels, so a body 45 high may wrap to 3 lines; the minimum of 1
    // covers a card with hardly any room left.
    g.drawFittedText (item.body, juce::Rectangle<int> (10, (int) y, (int) t, bodyHeight), juce::Justification::topLeft,
                      juce::jmax (1, bodyHeight / 14), 0.0f);
}

void NewsDot::paintCross (juce::Graphics& g)
{
    g.setColour (closeHovered ? juce::Colour (newsText) : juce::Colour (newsText).withAlpha ((juce::uint8) 0x6B));
    // In a full 26-pixel area the 7-pixel cross starts 9.5 pixels in, which centres it.
    const float x0 = (float) closeArea.getX() + (float) (closeArea.getWidth() - 7) / 2.0f;
    const float y0 = (float) closeArea.getY() + (float) (closeArea.getHeight() - 7) / 2.0f;
    g.drawLine (x0, y0, x0 + 7.0f, y0 + 7.0f, 1.4f);
    g.drawLine (x0 + 7.0f, y0, x0, y0 + 7.0f, 1.4f);
}
} // namespace quillon
