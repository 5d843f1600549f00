#pragma once

#include <cstddef>

namespace quillon
{
// The framework's ValueTree reader believes every count and length in the stream: a few bytes can
// make it run through two billion missing properties, reserve room for a billion children, grow
// an array until memory runs out, allocate a 2 GB binary value, recurse until the stack
// overflows, or read a truncated tree as if it were whole. A property named twice makes it
// compare the two values, which for two empty binary values is a memcmp of null pointers.
// isSafeStateBlob walks the same format first, never looking past the blob, and accepts it only
// when
// - every string ends, and every count, length and value lies within the blob;
// - no count or length is negative, and no tree type or property name is empty;
// - no tree names a property twice (names compared as the framework compares them);
// - trees and arrays nest at most maxStateBlobDepth levels deep;
// - it holds at most maxStateBlobItems properties, children and array elements in all (the
//   reader inserts properties in quadratic time).
// Values of every type pass, also those this code never writes (64-bit ints, arrays, binary,
// void, types the reader does not know and skips): a blob of a later version keeps its settings,
// and what this code does not know it ignores. Bytes after the tree are allowed; the reader
// ignores them.
constexpr int maxStateBlobDepth = 16;
constexpr int maxStateBlobItems = 4096;

bool isSafeStateBlob (const void* data, size_t size) noexcept;
} // namespace quillon
