#pragma once

#include <juce_core/juce_core.h>

// Disk space set aside for a file before it is written. Writing into space the file system has
// already allocated only copies the bytes: it books no delayed allocation per page, which costs a
// buffered write of a large new file about a quarter of its time.
namespace quillon::platform
{
// Allocates the space for the first `bytes` of `file`, an existing file about to be written from
// its start, without changing its size: the file still grows only as it is written, and space
// past its end once it is closed goes back with releaseSpacePastEnd. False only when the disk has
// no room for them, and then nothing stays set aside; true as well where nothing could be set
// aside (a file system or a system without the means, or another handle that keeps the file from
// being opened).
bool reserveSpace (const juce::File& file, juce::int64 bytes);

// Gives back what reserveSpace set aside past the end of `file` and the file did not grow into: a
// truncate to its own size, which frees the blocks past its end and leaves its bytes as they are.
// For a file nobody writes any more (a truncate takes the size of the moment). Nothing where
// nothing was set aside.
void releaseSpacePastEnd (const juce::File& file);
} // namespace quillon::platform
