#include "editor/SheenBlend.h"

#include <cstring>

namespace quillon
{
namespace
{
template <typename Pixel>
void blendRows (juce::Image::BitmapData& target, const juce::Image::BitmapData& colours,
                const juce::Image::BitmapData& coverage, juce::Rectangle<int> area)
{
    const auto* row = reinterpret_cast<const juce::PixelARGB*> (colours.getLinePointer (0));
    for (int y = area.getY(); y < area.getBottom(); ++y)
    {
        const juce::uint8* levels = coverage.getLinePointer (y);
        juce::uint8* line = target.getLinePointer (y);
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const juce::uint32 level = levels[x * coverage.pixelStride];
            if (level == 0)
                continue;
            auto& pixel = *reinterpret_cast<Pixel*> (line + x * target.pixelStride);
            // The renderer's own two cases: whole pixels take the colour's alpha as it is.
            if (level == 255)
                pixel.blend (row[x]);
            else
                pixel.blend (row[x], level);
        }
    }
}
} // namespace

void blendThroughCoverage (juce::Image& target, const juce::Image& colours, const juce::Image& coverage,
                           juce::Rectangle<int> area)
{
    juce::Image::BitmapData out (target, juce::Image::BitmapData::readWrite);
    const juce::Image::BitmapData from (colours, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData levels (coverage, juce::Image::BitmapData::readOnly);
    if (out.pixelFormat == juce::Image::RGB)
        blendRows<juce::PixelRGB> (out, from, levels, area);
    else if (out.pixelFormat == juce::Image::ARGB)
        blendRows<juce::PixelARGB> (out, from, levels, area);
}

void copyArea (const juce::Image& source, juce::Image& target, juce::Rectangle<int> area)
{
    const juce::Image::BitmapData from (source, juce::Image::BitmapData::readOnly);
    juce::Image::BitmapData to (target, juce::Image::BitmapData::writeOnly);
    const auto bytes = (size_t) (area.getWidth() * from.pixelStride);
    for (int y = area.getY(); y < area.getBottom(); ++y)
        std::memcpy (to.getPixelPointer (area.getX(), y), from.getPixelPointer (area.getX(), y), bytes);
}
} // namespace quillon
