#pragma once

#include <juce_core/juce_core.h>

// Disk space set aside for a file before it is written. Writing into space the file system has
// already allocated only copies the bytes: it books no delayed allocation per page, which costs a
// buffered write of a large new file about a quarter of its time.
namespace quillon::platform
{
// Allocates the space for the first `bytes` of `file`, an existing file about to be written from
// its start, without changing its size: the file still grows only as it is written, and space
// past its end once it is closed goes back with a truncate to its size. False only when the disk
// has no room for them; true as well where nothing could be set aside (a file system or a system
// without the means, or another handle that keeps the file from being opened).
bool reserveSpace (const juce::File& file, juce::int64 bytes);
} // namespace quillon::platform
