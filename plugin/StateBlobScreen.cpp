#include "plugin/StateBlobScreen.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

namespace quillon
{
namespace
{
// The framework's markers for the value types of a var in a stream. The reader skips a value of
// any other marker by its length.
enum : std::uint8_t
{
    markerInt = 1,
    markerBoolTrue = 2,
    markerBoolFalse = 3,
    markerDouble = 4,
    markerString = 5,
    markerInt64 = 6,
    markerArray = 7,
    markerBinary = 8
};

// Follows the reader through the stream. Every step either consumes at least one byte of the blob
// or fails, and the item budget bounds the loops, so the walk itself takes time linear in the blob
// (and n log n in the number of property names of one tree).
class Walker
{
public:
    Walker (const std::uint8_t* d, size_t n) noexcept : data (d), size (n) {}

    bool tree (int depth) noexcept
    {
        if (depth > maxStateBlobDepth || ! nonEmptyString())
            return false;

        int numProperties = 0;
        if (! count (numProperties))
            return false;
        const int firstName = numNames;
        for (int i = 0; i < numProperties; ++i)
        {
            if (! item())
                return false;
            names[(size_t) numNames++] = (std::uint32_t) position;
            if (! nonEmptyString() || ! value (depth))
                return false;
        }
        if (namesRepeat (firstName, numNames))
            return false;
        numNames = firstName;

        int numChildren = 0;
        if (! count (numChildren))
            return false;
        for (int i = 0; i < numChildren; ++i)
            if (! item() || ! tree (depth + 1))
                return false;
        return true;
    }

private:
    size_t remaining() const noexcept { return size - position; }

    bool item() noexcept { return ++items <= maxStateBlobItems; }

    // A string up to its terminating zero, which must be in the blob.
    bool nonEmptyString() noexcept
    {
        const void* end = std::memchr (data + position, 0, remaining());
        if (end == nullptr || end == data + position)
            return false;
        position = (size_t) (static_cast<const std::uint8_t*> (end) - data) + 1;
        return true;
    }

    // Whether two of the names at names[first, last) are one identifier to the framework, which
    // compares them character by character as UTF-8 (so differently encoded bytes can be equal).
    bool namesRepeat (int first, int last) noexcept
    {
        const auto nameAt = [this] (std::uint32_t offset) {
            return juce::CharPointer_UTF8 (reinterpret_cast<const char*> (data + offset));
        };
        auto* begin = names.data() + first;
        auto* end = names.data() + last;
        std::sort (begin, end, [&] (std::uint32_t a, std::uint32_t b) { return nameAt (a).compare (nameAt (b)) < 0; });
        return std::adjacent_find (begin, end, [&] (std::uint32_t a, std::uint32_t b) {
                   return nameAt (a).compare (nameAt (b)) == 0;
               })
            != end;
    }

    // A compressed int that is a count or a length: a size byte (bit 7 the sign, bits 0-6 the
    // number of little-endian bytes that follow, at most 4), never negative.
    bool count (int& result) noexcept
    {
        if (remaining() < 1)
            return false;
        const std::uint8_t sizeByte = data[position++];
        const int numBytes = sizeByte & 0x7f;
        if ((sizeByte & 0x80) != 0 || numBytes > 4 || remaining() < (size_t) numBytes)
            return false;

        std::uint32_t v = 0;
        for (int i = 0; i < numBytes; ++i)
            v |= (std::uint32_t) data[position++] << (8 * i);
        if (v > 0x7fffffffu)
            return false;
        result = (int) v;
        return true;
    }

    bool skip (size_t numBytes) noexcept
    {
        if (remaining() < numBytes)
            return false;
        position += numBytes;
        return true;
    }

    // A var: its length (0 for void), then its marker and content, read as the reader reads it:
    // an int, a 64-bit int or a double by its size whatever the length says, an array by its
    // element count, anything else by the length, which must fit in the blob. The elements of
    // an array nest one level deeper than the tree or array that holds it.
    bool value (int depth) noexcept
    {
        int length = 0;
        if (! count (length) || remaining() < (size_t) length)
            return false;
        if (length == 0)
            return true;

        switch (data[position++])
        {
            case markerInt: return skip (4);
            case markerInt64:
            case markerDouble: return skip (8);
            case markerBoolTrue:
            case markerBoolFalse: return true;
            case markerArray: return array (depth + 1);
            case markerString:
            case markerBinary:
            default: return skip ((size_t) length - 1);
        }
    }

    bool array (int depth) noexcept
    {
        int numElements = 0;
        if (depth > maxStateBlobDepth || ! count (numElements))
            return false;
        for (int i = 0; i < numElements; ++i)
            if (! item() || ! value (depth))
                return false;
        return true;
    }

    const std::uint8_t* data;
    size_t size;
    size_t position = 0;
    int items = 0;

    // The offsets of the property names of the trees being walked; every name is an item, so the
    // budget bounds them.
    std::array<std::uint32_t, maxStateBlobItems> names {};
    int numNames = 0;
};
} // namespace

bool isSafeStateBlob (const void* data, size_t size) noexcept
{
    if (data == nullptr || size == 0 || size > 0xffffffffu)
        return false;
    return Walker (static_cast<const std::uint8_t*> (data), size).tree (0);
}
} // namespace quillon
