#include "editor/SheenBlend.h"
#include "editor/Prefetch.h"

#include <cstdint>
#include <cstring>

namespace quillon
{
namespace
{
template <typename Pixel>
void blendRows (juce::Image::BitmapData& target, const juce::Image::BitmapData& base, const juce::Image::BitmapData& colours,
                const juce::Image::BitmapData& coverage, juce::Rectangle<int> area)
{
    const auto* row = reinterpret_cast<const juce::PixelARGB*> (colours.getLinePointer (0));
    for (int y = area.getY(); y < area.getBottom(); ++y)
    {
        const juce::uint8* levels = coverage.getLinePointer (y);
        const juce::uint8* from = base.getLinePointer (y);
        juce::uint8* line = target.getLinePointer (y);
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const juce::uint32 level = levels[x * coverage.pixelStride];
            if (level == 0)
                continue;
            auto& pixel = *reinterpret_cast<Pixel*> (line + x * target.pixelStride);
            pixel = *reinterpret_cast<const Pixel*> (from + x * base.pixelStride);
            // The renderer's own two cases: whole pixels take the colour's alpha as it is.
            if (level == 255)
                pixel.blend (row[x]);
            else
                pixel.blend (row[x], level);
        }
    }
}
// Over n bytes: the renderer's blend of a whole pixel for each of its colour bytes,
// min (255, s + ((d * keep) >> 8)), with s the colour's premultiplied byte and keep 256 minus its
// alpha. The same for every byte, so the compiler does it a vector at a time.
void blendWholeBytes (juce::uint8* out, const juce::uint8* in, const juce::uint8* premultiplied, const juce::uint16* keep,
                      int n) noexcept
{
    for (int i = 0; i < n; ++i)
    {
        const unsigned v = premultiplied[i] + (((unsigned) in[i] * keep[i]) >> 8);
        out[i] = (juce::uint8) (v < 255u ? v : 255u);
    }
}

// The first index from x on (at most end) whose level is not `level`: most of a row is all clear
// or all whole, so eight levels are compared at once where they can be.
int pastLevel (const juce::uint8* levels, int x, int end, juce::uint8 level) noexcept
{
    const std::uint64_t eight = 0x0101010101010101ull * level;
    for (; x + 8 <= end; x += 8)
    {
        std::uint64_t word;
        std::memcpy (&word, levels + x, sizeof (word));
        if (word != eight)
            break;
    }
    while (x < end && levels[x] == level)
        ++x;
    return x;
}

// RGB pictures (what the strip keeps): inside the wave the pixels are whole and come in runs
// along a row, so each run is blended a row of bytes at once from the colours laid out byte by
// byte per column; the few edge pixels take the renderer's own blend.
void blendRgbRows (juce::Image::BitmapData& target, const juce::Image::BitmapData& base, const juce::Image::BitmapData& colours,
                   const juce::Image::BitmapData& coverage, juce::Rectangle<int> area)
{
    jassert (target.pixelStride == 3 && base.pixelStride == 3 && coverage.pixelStride == 1);
    const auto* row = reinterpret_cast<const juce::PixelARGB*> (colours.getLinePointer (0));
    constexpr int chunk = 256; // columns at a time: the laid-out colours stay small and in the cache
    juce::uint8 premultiplied[chunk * 3];
    juce::uint16 keep[chunk * 3];
    for (int x0 = area.getX(); x0 < area.getRight(); x0 += chunk)
    {
        const int x1 = juce::jmin (x0 + chunk, area.getRight());
        for (int x = x0; x < x1; ++x)
        {
            juce::PixelRGB colour;
            colour.set (row[x]);
            std::memcpy (premultiplied + (x - x0) * 3, &colour, 3);
            for (int c = 0; c < 3; ++c)
                keep[(x - x0) * 3 + c] = (juce::uint16) (256 - row[x].getAlpha());
        }
        for (int y = area.getY(); y < area.getBottom(); ++y)
        {
            const juce::uint8* levels = coverage.getLinePointer (y);
            const juce::uint8* from = base.getLinePointer (y);
            juce::uint8* line = target.getLinePointer (y);
            // The rows two ahead are asked for while this one is blended.
            if (y + 2 < area.getBottom())
            {
                const juce::Rectangle<int> ahead (x0, y + 2, x1 - x0, 1);
                prefetchArea (coverage, ahead, false);
                prefetchArea (base, ahead, false);
                prefetchArea (target, ahead, true);
            }
            for (int x = x0; x < x1;)
            {
                const juce::uint32 level = levels[x];
                if (level == 0)
                {
                    x = pastLevel (levels, x + 1, x1, 0);
                    continue;
                }
                if (level < 255)
                {
                    auto& pixel = *reinterpret_cast<juce::PixelRGB*> (line + x * 3);
                    pixel = *reinterpret_cast<const juce::PixelRGB*> (from + x * 3);
                    pixel.blend (row[x], level);
                    ++x;
                    continue;
                }
                const int end = pastLevel (levels, x + 1, x1, 255);
                blendWholeBytes (line + x * 3, from + x * 3, premultiplied + (x - x0) * 3, keep + (x - x0) * 3, (end - x) * 3);
                x = end;
            }
        }
    }
}
} // namespace

void blendThroughCoverage (juce::Image& target, const juce::Image& base, const juce::Image& colours,
                           const juce::Image& coverage, juce::Rectangle<int> area)
{
    juce::Image::BitmapData out (target, juce::Image::BitmapData::readWrite);
    const juce::Image::BitmapData in (base, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData from (colours, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData levels (coverage, juce::Image::BitmapData::readOnly);
    jassert (in.pixelFormat == out.pixelFormat);
    if (out.pixelFormat == juce::Image::RGB)
        blendRgbRows (out, in, from, levels, area);
    else if (out.pixelFormat == juce::Image::ARGB)
        blendRows<juce::PixelARGB> (out, in, from, levels, area);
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
