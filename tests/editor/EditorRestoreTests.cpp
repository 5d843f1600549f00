// A restore while the editor is open: the window follows the restored size once the message
// thread has run the restore's posted part.
#include "editor/QuillonEditor.h"
#include "plugin/StateTestSupport.h"

#include <gtest/gtest.h>

using namespace quillon;
using namespace quillon::test;

TEST (EditorRestore, AnOpenEditorTakesOnTheRestoredSizeHeldToItsLimits)
{
    QuillonProcessor p;
    std::unique_ptr<juce::AudioProcessorEditor> editor (p.createEditorIfNeeded());
    ASSERT_NE (dynamic_cast<QuillonEditor*> (editor.get()), nullptr);

    auto tree = nonDefaultSettings();
    tree.setProperty ("openGL", false, nullptr);
    restoreState (p, blobOf (tree));
    EXPECT_NE (editor->getWidth(), 1024); // not before the message thread runs
    ASSERT_TRUE (pumpUntil ([&] { return editor->getWidth() == 1024; }));
    EXPECT_EQ (editor->getHeight(), 360);

    // A size no window can have is the editor's to bound; the bounded size is then stored.
    tree.setProperty ("uiW", 1000000000, nullptr);
    tree.setProperty ("uiH", -1, nullptr);
    restoreState (p, blobOf (tree));
    ASSERT_TRUE (pumpUntil ([&] { return editor->getHeight() == QuillonEditor::minHeight; }));
    EXPECT_EQ (p.uiW.load(), QuillonEditor::maxWidth);
    EXPECT_EQ (p.uiH.load(), QuillonEditor::minHeight);
    // Wider than any display here: as wide as the main display lets it be.
    const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    EXPECT_EQ (editor->getWidth(), display != nullptr ? display->userArea.getWidth() : QuillonEditor::maxWidth);

    editor.reset();
}
