/*
 * Carries settings between processors, state blobs and value trees for the state tests. saveState
 * and restoreState go through the processor's own state hooks, while blobOf and treeOf use only
 * JUCE's stream format, so a test can build or inspect a blob without a processor.
 */
#include "StateTestSupport.h"
#include "plugin/StateBlobScreen.h"

namespace quillon::test
{
juce::MemoryBlock saveState (QuillonProcessor& processor)
{
    juce::MemoryBlock blob;
    processor.getStateInformation (blob);
    return blob;
}

void restoreState (QuillonProcessor& processor, const juce::MemoryBlock& blob)
{
    processor.setStateInformation (blob.getData(), (int) blob.getSize());
}

juce::MemoryBlock blobOf (const juce::ValueTree& tree)
{
    juce::MemoryBlock blob;
    juce::MemoryOutputStream stream (blob, false);
    tree.writeToStream (stream);
    return blob;
}

juce::ValueTree treeOf (const juce::MemoryBlock& blob)
{
    return juce::ValueTree::readFromData (blob.getData(), blob.getSize());
}

juce::ValueTree nonDefaultSettings()
{
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    auto tree = settingsTree (&SettingRow::changed);
    // Replaces the table's fixed path with one under the current user's home folder.
    tree.setProperty (settings::folder.key, home.getChildFile ("Takes").getChildFile ("Session 7").getFullPathName(), nullptr);
    return tree;
}
} // namespace quillon::test

void juce::PrintTo (const MemoryBlock& blob, std::ostream* os)
{
    *os << blob.getSize() << " bytes";
    // A failing test may print a malformed blob, so its bytes are parsed only after the screen
    // accepts them; otherwise the size alone is shown.
    if (! quillon::isSafeStateBlob (blob.getData(), blob.getSize()))
        return;
    if (const auto tree = quillon::test::treeOf (blob); tree.isValid())
        *os << ": " << tree.toXmlString (XmlElement::TextFormat().singleLine()).toStdString();
}
