// The settings menu and the folder chooser on real windows of the X server.
#include "EditorFixture.h"
#include "MenuWalk.h"
#include "MousePress.h"
#include "support/FakeOpener.h"
#include "support/MessagePump.h"
#include "support/ScratchFolders.h"
#include "support/StateChanges.h"

#include <gtest/gtest.h>

#include <memory>

using namespace quillon;
using namespace quillon::test;

namespace
{
juce::File home() { return scratchHome(); }

// The editor in a window of its own, as a host shows it.
struct ShownEditor
{
    ShownEditor()
    {
        f.editor->setTopLeftPosition (200, 200);
        f.editor->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        f.editor->setVisible (true);
    }

    QuillonEditor& editor() { return *f.editor; }
    QuillonProcessor& processor() { return f.processor(); }

    EditorFixture f { 48000.0, 30.0 };
};

template <typename Type>
Type* findOnDesktop()
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* c = dynamic_cast<Type*> (desktop.getComponent (i)))
            return c;
    return nullptr;
}

template <typename Type>
Type* findChild (juce::Component& parent)
{
    for (auto* child : parent.getChildren())
    {
        if (auto* found = dynamic_cast<Type*> (child))
            return found;
        if (auto* found = findChild<Type> (*child))
            return found;
    }
    return nullptr;
}

// The popup menu's window: the one desktop component that is neither the editor nor a dialog.
juce::Component* menuWindow (juce::Component& editor)
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* c = desktop.getComponent (i); c != &editor && dynamic_cast<juce::TopLevelWindow*> (c) == nullptr)
            return c;
    return nullptr;
}

juce::StringArray segmentFilesIn (const juce::File& folder)
{
    juce::StringArray names;
    for (const auto& f : folder.findChildFiles (juce::File::findFiles, false, "Quillon*.wav"))
        names.add (f.getFileName());
    names.sort (false);
    return names;
}

bool drained (QuillonProcessor& p)
{
    return pumpUntil ([&] { return p.recorder.getNumQueuedFrames() == 0; });
}
} // namespace

TEST (SettingsMenuWindow, ARightClickOpensTheMenuAtThePointer)
{
    ShownEditor shown;
    ASSERT_TRUE (pumpUntil ([&] { return shown.editor().isShowing(); }));
    const juce::Point<int> pointer { 300, 240 };
    juce::Desktop::setMousePosition (pointer);
    ASSERT_TRUE (pumpUntil ([&] { return juce::Desktop::getMousePosition() == pointer; }));

    MousePress (shown.editor(), 100.0f, rightButton).release();
    ASSERT_TRUE (pumpUntil ([&] { return menuWindow (shown.editor()) != nullptr && menuWindow (shown.editor())->isShowing(); }));
    const auto bounds = menuWindow (shown.editor())->getScreenBounds();
    EXPECT_LE (std::abs (bounds.getX() - pointer.x), 2) << bounds.toString();
    EXPECT_LE (std::abs (bounds.getY() - pointer.y), 2) << bounds.toString();

    // Closing the window takes the menu with it; nothing is picked.
    const auto before = shown.processor().muteOutput.load();
    shown.f.editor.reset();
    ASSERT_TRUE (pumpUntil ([&] { return juce::Desktop::getInstance().getNumComponents() == 0; }));
    EXPECT_EQ (shown.processor().muteOutput.load(), before);
}

TEST (SettingsMenuWindow, TheFolderChooserSetsTheChosenFolderAndTheSameFolderStartsANewFile)
{
    FakeOpener noNativeDialogs (home()); // nothing else on PATH: the framework's own dialog
    ShownEditor shown;
    auto& p = shown.processor();
    const auto folder = makeScratchFolder ("Takes");
    p.recorder.setFolder (folder);

    const auto choose = [&] (const juce::File& chosen, bool confirm) {
        pick (shown.editor(), { "Settings", "Set Recording Path..." });
        juce::FileChooserDialogBox* dialog = nullptr;
        ASSERT_TRUE (pumpUntil ([&] { return (dialog = findOnDesktop<juce::FileChooserDialogBox>()) != nullptr; }));
        EXPECT_EQ (dialog->getName(), "Recording path");
        auto* browser = findChild<juce::FileBrowserComponent> (*dialog);
        ASSERT_NE (browser, nullptr);
        EXPECT_EQ (browser->getRoot(), p.recorder.getFolder()); // it starts at the folder in use
        browser->setRoot (chosen);
        dialog->exitModalState (confirm ? 1 : 0);
        // The chooser reports back through the modal manager's asynchronous update: a message
        // posted after it runs after it.
        auto delivered = std::make_shared<bool> (false);
        juce::MessageManager::callAsync ([delivered] { *delivered = true; });
        ASSERT_TRUE (pumpUntil ([&] { return *delivered; }));
        EXPECT_EQ (findOnDesktop<juce::FileChooserDialogBox>(), nullptr);
    };

    shown.f.capture (4800, sine (0.5f, 0.5f));
    ASSERT_TRUE (drained (p));
    ASSERT_EQ (segmentFilesIn (folder).size(), 1);

    // The folder already in use: the recorder still closes its file and starts the next one;
    // the saved state is as it was, so the host hears of no change.
    StateChanges changes (p);
    choose (folder, true);
    EXPECT_EQ (p.recorder.getFolder(), folder);
    EXPECT_EQ (changes.count.load(), 0);
    shown.f.capture (4800, sine (0.5f, 0.5f));
    ASSERT_TRUE (drained (p));
    ASSERT_TRUE (pumpUntil ([&] { return segmentFilesIn (folder).size() == 2; }));

    // Cancelled: nothing changes.
    const auto other = makeScratchFolder ("Other");
    choose (other, false);
    EXPECT_EQ (p.recorder.getFolder(), folder);
    EXPECT_EQ (changes.count.load(), 0);

    choose (other, true);
    EXPECT_EQ (p.recorder.getFolder(), other);
    EXPECT_EQ (changes.count.load(), 1);
}

TEST (SettingsMenuWindow, ClosingTheEditorWhileItsFolderChooserIsOpenChangesNothing)
{
    FakeOpener noNativeDialogs (home());
    ShownEditor shown;
    auto& p = shown.processor();
    const auto folder = p.recorder.getFolder();

    pick (shown.editor(), { "Settings", "Set Recording Path..." });
    ASSERT_TRUE (pumpUntil ([&] { return findOnDesktop<juce::FileChooserDialogBox>() != nullptr; }));
    shown.f.editor.reset();
    ASSERT_TRUE (pumpUntil ([&] { return juce::Desktop::getInstance().getNumComponents() == 0; }));
    EXPECT_EQ (p.recorder.getFolder(), folder);
}
