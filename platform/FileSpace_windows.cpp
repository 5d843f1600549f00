#include "platform/FileSpace.h"

namespace quillon::platform
{
// The framework's output stream shares the file for reading only, so no second handle can set
// its allocation size: the file is written as it grows, and nothing lies past its end.
bool reserveSpace (const juce::File&, juce::int64) { return true; }
void releaseSpacePastEnd (const juce::File&) {}
} // namespace quillon::platform
