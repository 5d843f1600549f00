#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstddef>

namespace quillon
{
// A frame rarely finds the kept pictures still in the cache from the frame before (other
// processes and threads run in between), and a row or column worked a pixel at a time would
// wait on each of its cache lines in turn. These ask for the lines ahead of their use, so the
// waits overlap.
inline void prefetchBytes (const void* start, std::size_t bytes, bool forWriting) noexcept
{
#if defined(__GNUC__)
    const auto* p = static_cast<const char*> (start);
    for (std::size_t offset = 0; offset < bytes; offset += 64)
    {
        if (forWriting)
            __builtin_prefetch (p + offset, 1);
        else
            __builtin_prefetch (p + offset, 0);
    }
#else
    juce::ignoreUnused (start, bytes, forWriting);
#endif
}

// The lines of `area` (inside the bitmap), row by row.
inline void prefetchArea (const juce::Image::BitmapData& bitmap, juce::Rectangle<int> area, bool forWriting) noexcept
{
    const auto bytes = (std::size_t) (area.getWidth() * bitmap.pixelStride);
    for (int y = area.getY(); y < area.getBottom(); ++y)
        prefetchBytes (bitmap.getPixelPointer (area.getX(), y), bytes, forWriting);
}
} // namespace quillon
