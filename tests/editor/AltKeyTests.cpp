// The Alt preview against the real keyboard state: the editor on a window of the X server gets its
// Alt key events from the server, and its refresh tick asks the framework whether Alt is held.
#include "GestureFixture.h"
#include "support/MessagePump.h"

#include <gtest/gtest.h>

using namespace quillon::test;

namespace
{
// Sends an Alt key event to the window alone (xdotool with a target window), so the test neither
// moves the shared pointer nor changes the keyboard of other programs on the display.
bool sendAlt (juce::ComponentPeer& window, bool down)
{
    const auto id = juce::String ((juce::uint64) (juce::pointer_sized_uint) window.getNativeHandle());
    juce::ChildProcess xdotool;
    return xdotool.start (juce::StringArray { "xdotool", down ? "keydown" : "keyup", "--window", id, "Alt_L" })
        && xdotool.waitForProcessToFinish (5000) && xdotool.getExitCode() == 0;
}

// The keys as the framework has taken them from the window's key events. Waiting on this asks the
// server nothing: a round trip such as the pointer query of getCurrentModifiersRealtime reads
// pending events into Xlib's queue, where the message loop no longer sees them arrive.
bool altHeld() { return juce::ModifierKeys::currentModifiers.isAltDown(); }
} // namespace

TEST (AltKey, ReleasingAltWhileTheButtonIsHeldStopsThePreviewAtTheNextTick)
{
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        GTEST_SKIP() << "needs an X display (run under tests/support/with-display.sh)";

    GestureFixture g;
    g.captureUpTo (g.length() + 25600);
    auto& editor = g.editor();
    editor.setTopLeftPosition (1400, 900); // clear of the windows that other tests drag between
    editor.addToDesktop (0);
    editor.setVisible (true);
    ASSERT_TRUE (pumpUntil ([&] { return editor.isShowing(); }));
    auto* window = editor.getPeer();
    ASSERT_NE (window, nullptr);

    ASSERT_TRUE (sendAlt (*window, true)) << "xdotool failed";
    ASSERT_TRUE (pumpUntil ([] { return altHeld(); }, 5000)) << "the Alt key event never arrived";

    MousePress press (editor, 100.0f, leftButton | altKey);
    ASSERT_TRUE (editor.previewing);
    // Ticks while Alt is held leave the preview running, the editor's own timer included.
    editor.timerCallback();
    pumpUntil ([] { return false; }, 150);
    EXPECT_TRUE (editor.previewing);
    EXPECT_EQ (g.processor().loop.previewPosition(), g.length() + 12800);

    // Alt goes up while the button is still down: the next tick ends the preview.
    ASSERT_TRUE (sendAlt (*window, false));
    ASSERT_TRUE (pumpUntil ([] { return ! altHeld(); }, 5000)) << "the Alt release never arrived";
    editor.timerCallback();
    EXPECT_FALSE (editor.previewing);
    EXPECT_EQ (g.processor().loop.previewPosition(), -1);
    press.release();
    editor.removeFromDesktop();
}
