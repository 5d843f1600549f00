// The window around the strip: its size, refresh timer, OpenGL switch and preview release.
#include "EditorFixture.h"
#include "editor/HistoryView.h"
#include "support/ScopedEnvironment.h"

#include <gtest/gtest.h>

#include <climits>

using namespace quillon;
using namespace quillon::test;

namespace
{
// The work area of the main display, which a new editor fits into (none without a display).
juce::Rectangle<int> mainWorkArea()
{
    const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    return display != nullptr ? display->userArea.withZeroOrigin() : juce::Rectangle<int>();
}

// A news service on a closed port of this machine: the indicator's request fails at once.
const juce::URL closedLocalService ("http://127.0.0.1:9");
} // namespace

TEST (EditorShell, OpensAtTheStoredSizeHeldToTheLimitsAndStoresThatSize)
{
    struct Case
    {
        int storedW, storedH, w, h;
    };
    for (const auto c : { Case { 1600, 120, 1600, 120 }, Case { 900, 200, 900, 200 }, Case { 400, 40, 400, 40 },
                          Case { 1000000000, 1000000000, 6000, 800 }, Case { 0, -5, 400, 40 }, Case { INT_MIN, INT_MAX, 400, 800 } })
    {
        QuillonProcessor processor;
        processor.uiW = c.storedW;
        processor.uiH = c.storedH;
        QuillonEditor editor (processor, {});
        SCOPED_TRACE (juce::String (c.storedW) + " x " + juce::String (c.storedH));
        EXPECT_EQ (processor.uiW.load(), c.w);
        EXPECT_EQ (processor.uiH.load(), c.h);
        // Shown as it is where it fits the main display (6000 x 800 does not).
        EXPECT_EQ (editor.getLocalBounds(), QuillonEditor::fittedSize ({ c.w, c.h }, mainWorkArea()));
    }
}

TEST (EditorShell, ASizeTooBigForTheRoomShrinksToItsProportionsWithinTheLimits)
{
    struct Case
    {
        int storedW, storedH, roomW, roomH, w, h;
    };
    for (const auto c : { Case { 1600, 120, 1920, 1080, 1600, 120 }, // fits
                          Case { 1600, 120, 1600, 120, 1600, 120 },  // exactly
                          Case { 1600, 120, 1272, 656, 1272, 95 },   // 1280 x 720, less the window's frame
                          Case { 1600, 120, 1016, 704, 1016, 76 },   // 1024 x 768
                          Case { 1000, 800, 1016, 704, 880, 704 },   // too tall
                          Case { 6000, 800, 1280, 720, 1280, 170 },  // both
                          Case { 1600, 120, 300, 720, 400, 40 },     // no smaller than the limits
                          Case { 1600, 120, 0, 0, 1600, 120 } })     // no room known: as stored
    {
        SCOPED_TRACE (juce::String (c.storedW) + " x " + juce::String (c.storedH) + " in " + juce::String (c.roomW) + " x "
                      + juce::String (c.roomH));
        EXPECT_EQ (QuillonEditor::fittedSize ({ c.storedW, c.storedH }, { c.roomW, c.roomH }),
                   juce::Rectangle<int> (c.w, c.h));
    }
}

TEST (EditorShell, AFittedSizeIsNotStoredButTheUsersResizeIs)
{
    QuillonProcessor processor;
    QuillonEditor editor (processor, {});
    editor.fitWithin ({ 1272, 656 });
    EXPECT_EQ (editor.getLocalBounds(), juce::Rectangle<int> (1272, 95));
    EXPECT_EQ (processor.uiW.load(), 1600);
    EXPECT_EQ (processor.uiH.load(), 120);

    // A restore keeps fitting; a larger room shows the stored size again.
    processor.uiW = 1400;
    editor.applySettings();
    EXPECT_EQ (editor.getLocalBounds(), juce::Rectangle<int> (1272, 109));
    EXPECT_EQ (processor.uiW.load(), 1400);
    editor.fitWithin ({ 1920, 1080 });
    EXPECT_EQ (editor.getLocalBounds(), juce::Rectangle<int> (1400, 120));

    // The user's own size, even one wider than the room, is stored.
    editor.fitWithin ({ 1272, 656 });
    editor.setSize (1500, 100);
    EXPECT_EQ (processor.uiW.load(), 1500);
    EXPECT_EQ (processor.uiH.load(), 100);
}

TEST (EditorShell, ResizingStoresTheSizeAtOnceAndTheCornerResizerHasTheLimits)
{
    QuillonProcessor processor;
    QuillonEditor editor (processor, closedLocalService);
    editor.setSize (900, 200);
    EXPECT_EQ (processor.uiW.load(), 900);
    EXPECT_EQ (processor.uiH.load(), 200);

    ASSERT_NE (editor.getConstrainer(), nullptr);
    EXPECT_EQ (editor.getConstrainer()->getMinimumWidth(), 400);
    EXPECT_EQ (editor.getConstrainer()->getMinimumHeight(), 40);
    EXPECT_EQ (editor.getConstrainer()->getMaximumWidth(), 6000);
    EXPECT_EQ (editor.getConstrainer()->getMaximumHeight(), 800);
    EXPECT_TRUE (editor.isResizable());
    // The corner resizer, the hidden news indicator, the hidden recording status and, behind
    // them all, the hidden recording history are the only children.
    ASSERT_EQ (editor.getNumChildComponents(), 4);
    EXPECT_EQ (editor.getIndexOfChildComponent (editor.historyView.get()), 0);
    EXPECT_FALSE (editor.historyView->isVisible());
    int resizers = 0;
    for (auto* child : editor.getChildren())
        resizers += dynamic_cast<juce::ResizableCornerComponent*> (child) != nullptr ? 1 : 0;
    EXPECT_EQ (resizers, 1);
    EXPECT_NE (editor.getIndexOfChildComponent (editor.newsDot.get()), -1);
    EXPECT_NE (editor.getIndexOfChildComponent (editor.recordingStatus.get()), -1);
    EXPECT_FALSE (editor.newsDot->isVisible());
    EXPECT_FALSE (editor.recordingStatus->isVisible());

    // Without a news service there is no indicator at all.
    const QuillonEditor withoutNews (processor, {});
    EXPECT_EQ (withoutNews.newsDot, nullptr);
    EXPECT_EQ (withoutNews.getNumChildComponents(), 3);
}

TEST (EditorShell, RefreshIntervalFollowsTheStoredFrameRateHeldTo1To60)
{
    QuillonProcessor processor;
    QuillonEditor editor (processor, {});
    EXPECT_TRUE (editor.isTimerRunning());
    EXPECT_EQ (editor.getTimerInterval(), 33); // the default 30 fps

    struct Case
    {
        int fps, intervalMs;
    };
    for (const auto c : { Case { 0, 1000 }, Case { -3, 1000 }, Case { INT_MIN, 1000 }, Case { 1, 1000 }, Case { 5, 200 },
                          Case { 15, 66 }, Case { 60, 16 }, Case { 500, 16 }, Case { INT_MAX, 16 } })
    {
        processor.fps = c.fps;
        editor.updateTimerRate();
        EXPECT_EQ (editor.getTimerInterval(), c.intervalMs) << c.fps << " fps";
    }
}

TEST (EditorShell, OpenGLIsAttachedOnceAndDetachedOnlyWhenAttached)
{
    QuillonProcessor processor;
    QuillonEditor editor (processor, {});
    EXPECT_EQ (editor.openGLContext.getTargetComponent(), nullptr);

    processor.openGL = true;
    editor.updateOpenGL();
    editor.updateOpenGL();
    EXPECT_EQ (editor.openGLContext.getTargetComponent(), &editor);

    processor.openGL = false;
    editor.updateOpenGL();
    EXPECT_EQ (editor.openGLContext.getTargetComponent(), nullptr);
    editor.updateOpenGL();
    EXPECT_EQ (editor.openGLContext.getTargetComponent(), nullptr);
}

TEST (EditorShell, StoredOpenGLIsAttachedByTheConstructorAndApplySettingsFollowsTheProcessor)
{
    QuillonProcessor processor;
    processor.openGL = true;
    QuillonEditor editor (processor, {});
    EXPECT_EQ (editor.openGLContext.getTargetComponent(), &editor);

    processor.uiW = 1000;
    processor.uiH = 300;
    processor.fps = 10;
    processor.openGL = false;
    editor.applySettings();
    EXPECT_EQ (editor.getWidth(), 1000);
    EXPECT_EQ (editor.getHeight(), 300);
    EXPECT_EQ (editor.getTimerInterval(), 100);
    EXPECT_EQ (editor.openGLContext.getTargetComponent(), nullptr);

    processor.uiW = 1000000000; // a damaged project
    editor.applySettings();
    EXPECT_EQ (processor.uiW.load(), 6000);
    EXPECT_EQ (editor.getLocalBounds(), QuillonEditor::fittedSize ({ 6000, 300 }, mainWorkArea()));
}

TEST (EditorShell, ATickAfterAltIsReleasedEndsThePreview)
{
    QuillonProcessor processor;
    QuillonEditor editor (processor, {});
    ASSERT_FALSE (juce::ModifierKeys::getCurrentModifiersRealtime().isAltDown());

    quillon::test::startPreview (processor.loop, 500, 1000); // a preview that the editor did not start is left alone
    editor.timerCallback();
    EXPECT_EQ (processor.loop.previewPosition(), 500);

    editor.previewing = true;
    editor.timerCallback();
    EXPECT_FALSE (editor.previewing);
    EXPECT_EQ (processor.loop.previewPosition(), -1);
}

TEST (EditorShell, TheProcessorCreatesThisEditor)
{
    // With the maker's news, which it asks for at once: here through a closed port.
    const ScopedEnvironment offline ("all_proxy", closedLocalService.toString (false).toRawUTF8());
    QuillonProcessor processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
    EXPECT_NE (dynamic_cast<QuillonEditor*> (editor.get()), nullptr);
}
