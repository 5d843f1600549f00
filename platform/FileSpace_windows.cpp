#include "platform/FileSpace.h"

namespace quillon::platform
{
// The framework's output stream shares the file for reading only, so no second handle can set
// its allocation size: the file is written as it grows.
bool reserveSpace (const juce::File&, juce::int64) { return true; }
} // namespace quillon::platform
