/*
 * Moves plugin state between processor, binary blob and ValueTree, and drives the message queue by
 * hand for tests that have no running message loop. A typical test builds a tree, turns it into a
 * blob, restores that, dispatches messages so that posted work runs, then saves and decodes the
 * result. The message helpers belong on the message thread.
 */
#include "state/StateTestSupport.h"
#include "plugin/StateBlobScreen.h"

// The framework's own message dispatch, which its modal loops wrap (those are compiled out of the
// shared code): it delivers one pending message and returns false when there is none.
namespace juce
{
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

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
    juce::ValueTree tree ("Quillon");
    // Only the path is built; the folder is not created here.
    tree.setProperty ("folder", home.getChildFile ("Takes").getChildFile ("Session 7").getFullPathName(), nullptr);
    tree.setProperty ("keepMinutes", 45.5, nullptr);
    tree.setProperty ("bitDepth", 16, nullptr);
    tree.setProperty ("viewSeconds", 12.25, nullptr);
    tree.setProperty ("uiW", 1024, nullptr);
    tree.setProperty ("uiH", 360, nullptr);
    tree.setProperty ("duration", 120.0, nullptr);
    tree.setProperty ("muteOutput", true, nullptr);
    tree.setProperty ("capturePlayback", true, nullptr);
    tree.setProperty ("autoTrim", false, nullptr);
    tree.setProperty ("inputMode", 2, nullptr);
    tree.setProperty ("fps", 60, nullptr);
    tree.setProperty ("openGL", true, nullptr);
    tree.setProperty ("theme", 3, nullptr);
    tree.setProperty ("visualMode", 0, nullptr);
    tree.setProperty ("displayGain", -6.5, nullptr);
    return tree;
}

bool runMessagesUntil (const std::function<bool()>& done, int timeoutMs)
{
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    // The condition is tested before the first dispatch and again after each message, so one that
    // already holds returns true without delivering anything. The deadline is also looked at only
    // between messages, so a slow handler can overrun it.
    while (! done())
    {
        if (juce::Time::getMillisecondCounter() > deadline)
            return false;
        // With true the call returns at once on an empty queue, and the 1 ms sleep keeps the wait
        // from spinning.
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
    }
    return true;
}

void runPendingMessages()
{
    // Messages posted by the handlers themselves are delivered too; those another thread posts
    // after the queue runs empty are not waited for.
    while (juce::dispatchNextMessageOnSystemQueue (true))
    {
    }
}
} // namespace quillon::test

// GoogleTest finds this overload through the namespace of MemoryBlock, so a failed blob comparison
// shows the settings as XML. A blob that fails the screen, or decodes to no valid tree, prints its
// size alone.
void juce::PrintTo (const MemoryBlock& blob, std::ostream* os)
{
    *os << blob.getSize() << " bytes";
    if (! quillon::isSafeStateBlob (blob.getData(), blob.getSize()))
        return;
    if (const auto tree = quillon::test::treeOf (blob); tree.isValid())
        *os << ": " << tree.toXmlString (XmlElement::TextFormat().singleLine()).toStdString();
}
