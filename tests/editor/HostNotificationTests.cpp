// The host hears of a change of the saved state that the user makes in the editor (a menu entry,
// a resize, a zoom), so it marks its project as modified, and of nothing else: not of an entry
// that leaves the state as it was, nor of the editor opening or taking on a restored size.
#include "EditorFixture.h"
#include "MenuWalk.h"
#include "support/StateChanges.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace quillon;
using namespace quillon::test;

TEST (HostNotification, AMenuEntryTellsTheHostWhenItChangedTheState)
{
    struct Case
    {
        std::vector<std::string> path;
        bool told;
    };
    // The defaults: 24-bit, the first theme, a 30-s loop shown whole.
    const Case cases[] = {
        { { "Settings", "Format", "WAV 16-bit" }, true },
        { { "Settings", "Format", "WAV 24-bit" }, false },
        { { "Settings", "Various", "Auto Trim silence" }, true },
        { { "Settings", "Various", "Auto-save to folder" }, true },
        { { "Settings", "Various", "Keep files", "1 h" }, true },
        { { "Settings", "Performance", "60" }, true },
        { { "Settings", "Display Gain", "+6 dB" }, true },
        { { "Settings", "Visual", "Mono (single wave)" }, false },
        { { "Settings", "Input", "Left only" }, true },
        { { "Settings", "Capture Playback" }, true },
        { { "Mute Output" }, true },
        { { "Duration", "1 min" }, true },
        { { "Duration", "30 sec" }, false },
        { { "Themes", "Teal" }, true },
        { { "Themes", "Graphite" }, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.path.back());
        EditorFixture f (48000.0, 30.0);
        StateChanges changes (f.processor());
        pick (*f.editor, c.path);
        EXPECT_EQ (changes.count.load(), c.told ? 1 : 0);
    }

    // A zoomed view that the duration entry resets is a change, even for the same length.
    EditorFixture f (48000.0, 30.0);
    f.editor->zoomAt (0.5, 100.0f);
    StateChanges changes (f.processor());
    pick (*f.editor, { "Duration", "30 sec" });
    EXPECT_EQ (changes.count.load(), 1);
}

TEST (HostNotification, AResizeOrAZoomTellsTheHostButOpeningOrARestoredSizeDoesNot)
{
    EditorFixture f (48000.0, 30.0, 900, 200);
    StateChanges changes (f.processor());
    f.editor.reset();
    f.editor = std::make_unique<QuillonEditor> (f.processor());
    EXPECT_EQ (changes.count.load(), 0) << "opening";

    f.processor().uiW = 700;
    f.editor->applySettings();
    EXPECT_EQ (f.editor->getWidth(), 700);
    EXPECT_EQ (changes.count.load(), 0) << "a restored size";

    f.editor->setSize (800, 150); // the user drags the corner, or the host's window is resized
    EXPECT_EQ (f.processor().uiW.load(), 800);
    EXPECT_EQ (changes.count.load(), 1) << "a resize";

    f.editor->zoomAt (0.8, 100.0f);
    EXPECT_EQ (changes.count.load(), 2) << "a zoom";
    f.editor->zoomAt (100.0, 100.0f); // back to the whole loop
    EXPECT_EQ (changes.count.load(), 3);
    f.editor->zoomAt (1.25, 100.0f);
    EXPECT_EQ (changes.count.load(), 3) << "a zoom out of the whole loop changes nothing";
}
