#include "support/ScratchFolders.h"

namespace quillon::test
{
juce::File scratchHome()
{
#if JUCE_WINDOWS
    // The profile cannot be moved per process; the run's temporary folder can.
    return juce::File::getSpecialLocation (juce::File::tempDirectory);
#else
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory);
#endif
}

juce::File makeScratchFolder (const juce::String& name)
{
    auto folder = scratchHome().getNonexistentChildFile (name, {}, false);
    folder.createDirectory();
    return folder;
}
} // namespace quillon::test
