#pragma once

namespace quillon
{
// The product's name as its files and folders carry it: the start of every segment and clip file
// name (which is how the retention pass tells its own files), the folder of recordings in the
// Music folder and of clips in the temporary folder, the manual's file. The build's product name
// (CMakeLists.txt) is the same; the processor checks that at compile time.
inline constexpr const char* productName = "Quillon";
} // namespace quillon
