#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <cstring>

namespace quillon
{
// The pixels of up to two whole columns of an image, taken byte for byte (any pixel format) and
// put back the same way: one pass over the bitmap, where a pixel at a time would open it anew
// for each one.
template <int maxHeight>
class KeptColumns
{
public:
    // Takes columns x of `image` (those outside it, -1 say, are left alone).
    KeptColumns (const juce::Image& image, const std::array<int, 2>& xs)
    {
        const juce::Image::BitmapData bitmap (image, juce::Image::BitmapData::readOnly);
        stride = bitmap.pixelStride;
        height = juce::jmin (bitmap.height, maxHeight);
        for (const int x : xs)
            if (x >= 0 && x < bitmap.width && count < 2)
            {
                columns[count] = x;
                for (int y = 0; y < height; ++y)
                    copyPixel (bytes[count] + y * stride, bitmap.getPixelPointer (x, y));
                ++count;
            }
    }

    void putBack (juce::Image& image) const
    {
        juce::Image::BitmapData bitmap (image, juce::Image::BitmapData::readWrite);
        for (int k = 0; k < count; ++k)
            for (int y = 0; y < height; ++y)
                copyPixel (bitmap.getPixelPointer (columns[k], y), bytes[k] + y * stride);
    }

private:
    // A copy of the pixel's size known to the compiler, where one of any size would be a call.
    void copyPixel (juce::uint8* to, const juce::uint8* from) const noexcept
    {
        switch (stride)
        {
            case 1: *to = *from; break;
            case 3: std::memcpy (to, from, 3); break;
            case 4: std::memcpy (to, from, 4); break;
            default: std::memcpy (to, from, (size_t) stride); break;
        }
    }

    juce::uint8 bytes[2][(size_t) maxHeight * 4];
    int columns[2] = {}, count = 0, stride = 0, height = 0;
};
} // namespace quillon
