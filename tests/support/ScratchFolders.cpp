#include "support/ScratchFolders.h"

namespace quillon::test
{
juce::File scratchHome()
{
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory);
}

juce::File makeScratchFolder (const juce::String& name)
{
    auto folder = scratchHome().getNonexistentChildFile (name, {}, false);
    folder.createDirectory();
    return folder;
}
} // namespace quillon::test
