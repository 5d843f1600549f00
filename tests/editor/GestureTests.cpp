// Mouse gestures on the strip, driven by framework mouse events: selecting, dragging a clip out,
// what each combination of buttons and keys does on a press, scrolling and zooming.
#include "GestureFixture.h"
#include "support/WavReading.h"
#include "wav/ClipFolder.h"

#include <gtest/gtest.h>

using namespace quillon;
using namespace quillon::test;
using GestureMode = QuillonEditor::GestureMode;

// The press at pixel 100 clears the old selection at once, the drag sets the two ends, and the
// release decides whether they stay: at least 64 frames between anchor and pointer make a
// selection, fewer leave none. At 128 frames a pixel that limit is half a pixel, so 100.5 selects
// 12800 to 12864 while 63 frames select nothing.
TEST (Gestures, ADragSelectsFromTheAnchorToThePointerAndAShortOneIsAClick)
{
    struct Case
    {
        const char* name;
        int flags;
        std::vector<float> drags; // pointer positions after the press at x = 100 (index 12800)
        int start, end;           // the selection after the release; -1 = none
    };
    // Only the last pointer position counts, and the ends come out in order: 300 then 50 gives 50
    // x 128 = 6400 up to the anchor at 12800. Positions outside the strip are held to the loop, so
    // 900 ends at 51200 and -40 starts at 0.
    const Case cases[] = {
        { "plain click", leftButton, {}, -1, -1 },
        { "63 frames", leftButton, { 100.0f + 63.0f / 128.0f }, -1, -1 },
        { "64 frames", leftButton, { 100.5f }, 12800, 12864 },
        { "64 frames leftwards", leftButton, { 99.5f }, 12736, 12800 },
        { "with Shift", leftButton | shiftKey, { 200.0f }, 12800, 25600 },
        { "out and back across the anchor", leftButton, { 300.0f, 50.0f }, 6400, 12800 },
        { "back onto the anchor", leftButton, { 250.0f, 100.0f }, -1, -1 },
        { "past the right edge", leftButton, { 900.0f }, 12800, 51200 },
        { "past the left edge", leftButton, { -40.0f }, 0, 12800 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A new fixture for each case, so no selection or gesture carries over from the one
        // before.
        GestureFixture g;
        g.select (32000, 40000); // an older selection: a press outside it starts a new one

        MousePress press (g.editor(), 100.0f, c.flags);
        EXPECT_EQ (g.editor().press.mode, GestureMode::selecting);
        // Checked before any drag: the press alone has already dropped the selection from 32000 to
        // 40000.
        EXPECT_EQ (g.editor().selectionStart, -1);
        for (const float x : c.drags)
            press.dragTo (x);
        press.release();

        EXPECT_EQ (g.editor().selectionStart, c.start);
        EXPECT_EQ (g.editor().selectionEnd, c.end);
        EXPECT_EQ (g.editor().press.mode, GestureMode::idle);
        EXPECT_TRUE (g.dragged.empty());
    }
}

// A press inside the selection arms an export instead of starting a new selection. The first drag
// position at least 5 pixels from the press hands over one clip, and the rest of that press does
// nothing more.
TEST (Gestures, APressInsideTheSelectionExportsOneClipOncePastFivePixelsAndKeepsTheSelection)
{
    GestureFixture g;
    g.processor().autoTrim = false;
    // This writes 51200 + 38400 frames, so indices 0 to 38399 hold the second pass. The selected
    // index 12800 therefore holds signature frame 64000, which the comparison of the clip further
    // down relies on.
    g.captureUpTo (g.length() + 38400); // the record line at index 38400, right of the selection
    MousePress (g.editor(), 100.0f, leftButton).dragTo (200.0f).release();
    ASSERT_EQ (g.editor().selectionStart, 12800);
    ASSERT_EQ (g.editor().selectionEnd, 25600);

    MousePress press (g.editor(), 150.0f, leftButton);
    EXPECT_EQ (g.editor().press.mode, GestureMode::exportArmed);
    // The distance is measured straight from the press, not along the path: these moves add up to
    // over 10 pixels, yet none ends more than 4.4 from where it began.
    press.dragTo (154.0f).dragTo (154.4f).dragTo (150.0f, 64.4f);
    EXPECT_TRUE (g.dragged.empty()) << "moved less than 5 pixels";
    // 3 pixels across and 4 down make exactly 5, so the threshold itself already exports.
    press.dragTo (153.0f, 64.0f); // 5 pixels, diagonally
    ASSERT_EQ (g.dragged.size(), 1u);
    press.dragTo (300.0f).dragTo (10.0f, 100.0f);
    press.release();
    EXPECT_EQ (g.dragged.size(), 1u) << "one clip per press";
    EXPECT_EQ (g.editor().selectionStart, 12800);
    EXPECT_EQ (g.editor().selectionEnd, 25600);
    EXPECT_EQ (g.editor().press.mode, GestureMode::idle);

    // The frames under the selection, of the current pass.
    const auto clip = g.dragged[0];
    EXPECT_EQ (clip.getParentDirectory(), quillon::clipFolder());
    const auto content = readWithJuce (clip);
    ASSERT_TRUE (content.has_value());
    // The tolerance is zero: the clip has to hold the captured samples exactly, all 12800 frames
    // of them.
    EXPECT_TRUE (framesMatch (content->audio, 12800, [&] (int k, int ch) { return signature (g.length() + 12800 + k, ch); }, 0.0f));

    // The next press exports again; a press and release without moving exports nothing and keeps
    // the selection.
    MousePress (g.editor(), 101.0f, leftButton).dragTo (101.0f, 70.0f).release();
    EXPECT_EQ (g.dragged.size(), 2u);
    // Pixel 199.9 is index 25587, still inside the selection, so this is an armed press that never
    // moves rather than a click that clears.
    click (g.editor(), 199.9f);
    EXPECT_EQ (g.dragged.size(), 2u);
    EXPECT_EQ (g.editor().selectionStart, 12800);
    EXPECT_EQ (g.editor().selectionEnd, 25600);

    // The selection is half-open: its end index starts a new selection.
    MousePress end (g.editor(), 200.0f, leftButton);
    EXPECT_EQ (g.editor().press.mode, GestureMode::selecting);
    end.release();
    EXPECT_EQ (g.editor().selectionStart, -1);
}

// The order of precedence shows in the mixed cases: Ctrl+Shift zooms whatever else is held, any
// other right press does nothing, then Ctrl pauses ahead of Alt's preview, and Alt previews ahead
// of the middle button's scroll. Shift without Ctrl changes nothing.
TEST (Gestures, TheFirstMatchingButtonOrKeyDecidesWhatAPressDoes)
{
    enum Effect
    {
        nothing,
        zoomedIn,
        zoomedOut,
        paused,
        preview,
        scrolled,
        selected
    };
    struct Case
    {
        const char* name;
        int flags;
        Effect effect;
    };
    const Case cases[] = {
        { "Ctrl+Shift+left", leftButton | ctrlKey | shiftKey, zoomedIn },
        { "Ctrl+Shift+middle", middleButton | ctrlKey | shiftKey, zoomedIn },
        { "Ctrl+Shift+right", rightButton | ctrlKey | shiftKey, zoomedOut },
        { "Ctrl+Shift+Alt+right", rightButton | ctrlKey | shiftKey | altKey, zoomedOut },
        { "right", rightButton, nothing },
        { "Ctrl+right", rightButton | ctrlKey, nothing },
        { "Alt+right", rightButton | altKey, nothing },
        { "Shift+right", rightButton | shiftKey, nothing },
        { "Ctrl+left", leftButton | ctrlKey, paused },
        { "Ctrl+middle", middleButton | ctrlKey, paused },
        { "Ctrl+Alt+left", leftButton | ctrlKey | altKey, paused },
        { "Alt+left", leftButton | altKey, preview },
        { "Alt+middle", middleButton | altKey, preview },
        { "Shift+Alt+left", leftButton | shiftKey | altKey, preview },
        { "middle", middleButton, scrolled },
        { "Shift+middle", middleButton | shiftKey, scrolled },
        { "Shift+left", leftButton | shiftKey, selected },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        GestureFixture g;
        // One whole pass and 25600 frames of the next, so every index holds captured audio when
        // the preview case presses.
        g.captureUpTo (g.length() + 25600);
        // Half a second at 51200 Hz over 400 pixels is 64 frames a pixel, half the fixture's 128;
        // the expected indices below all use 64.
        g.processor().viewSeconds = 0.5; // 25600 frames across
        g.editor().viewStart = 12800.0;
        g.select (6400, 8000); // left of the view: no press lands in it

        // The press at index 12800 + 200 x 64 = 25600, then a drag and a release.
        MousePress press (g.editor(), 200.0f, c.flags);
        EXPECT_EQ (g.editor().previewing, c.effect == preview);
        EXPECT_EQ (g.processor().previewPosition.load() >= 0, c.effect == preview);
        // Zooming, pausing and previewing leave the mode idle, so the drag that follows must not
        // scroll or select for them.
        EXPECT_EQ (g.editor().press.mode, c.effect == scrolled ? GestureMode::scrolling : c.effect == selected ? GestureMode::selecting
                                                                                                               : GestureMode::idle);
        press.dragTo (250.0f);
        press.release();

        EXPECT_EQ (g.processor().paused.load(), c.effect == paused);
        // Zooming in halves the span to 0.25 s. Zooming out doubles it to 1 s, which is the whole
        // loop and so is stored as 0.
        const double seconds = c.effect == zoomedIn ? 0.25 : c.effect == zoomedOut ? 0.0
                                                                                   : 0.5;
        EXPECT_DOUBLE_EQ (g.processor().viewSeconds.load(), seconds);
        // Zooming keeps index 25600 under the pointer; scrolling follows it 50 pixels to the right.
        const double viewStart = c.effect == zoomedIn ? 19200.0 : c.effect == zoomedOut ? 0.0
            : c.effect == scrolled                                                      ? 12800.0 - 50.0 * 64.0
                                                                                        : 12800.0;
        EXPECT_DOUBLE_EQ (g.editor().viewStart, viewStart);
        EXPECT_EQ (g.editor().selectionStart, c.effect == selected ? 25600 : 6400);
        // The drag to pixel 250 ends at 12800 + 250 x 64 = 28800; every other effect leaves the
        // older selection as it was.
        EXPECT_EQ (g.editor().selectionEnd, c.effect == selected ? 28800 : 8000);
        EXPECT_FALSE (g.editor().previewing) << "the release ends a preview";
        EXPECT_EQ (g.processor().previewPosition.load(), -1);
        EXPECT_EQ (g.editor().press.mode, GestureMode::idle);
    }
}

// Pausing is a toggle and does not depend on where the click lands: the second click is at the
// other end of the strip.
TEST (Gestures, CtrlClickResumesWhatItPaused)
{
    GestureFixture g;
    click (g.editor(), 10.0f, leftButton | ctrlKey);
    EXPECT_TRUE (g.processor().paused.load());
    click (g.editor(), 390.0f, leftButton | ctrlKey);
    EXPECT_FALSE (g.processor().paused.load());
}

// Dragging right moves the view towards the loop's start. The last two cases would land at 20000 -
// 1800 x 32 = -37600 and 20000 + 2200 x 32 = 90400, and are held to 0 and 38400.
TEST (Gestures, AMiddleDragScrollsAZoomedViewNoFurtherThanTheLoopsEnds)
{
    struct Case
    {
        float to;
        double viewStart;
    };
    // 12800 frames across: 32 frames a pixel; the view can start anywhere from 0 to 38400.
    for (const auto c : { Case { 300.0f, 20000.0 - 100.0 * 32.0 }, Case { 100.0f, 20000.0 + 100.0 * 32.0 },
                          Case { 2000.0f, 0.0 }, Case { -2000.0f, 38400.0 } })
    {
        SCOPED_TRACE (c.to);
        GestureFixture g;
        g.processor().viewSeconds = 0.25;
        g.editor().viewStart = 20000.0;
        MousePress press (g.editor(), 200.0f, middleButton);
        press.dragTo (150.0f).dragTo (c.to); // each step measured from the press
        EXPECT_DOUBLE_EQ (g.editor().viewStart, c.viewStart);
        press.release();
        EXPECT_DOUBLE_EQ (g.processor().viewSeconds.load(), 0.25) << "scrolling is no zoom";
    }
}

// A step up multiplies the span by 0.8 and a step down by 1.25, held between 0.25 s and the whole
// 1 s loop. From 0.3 s a step up would give 0.24 and stops at 0.25; a step down from the whole
// loop stays at 0.
TEST (Gestures, CtrlWheelZoomsByFixedFactorsAndTheWheelAloneDoesNothing)
{
    struct Case
    {
        const char* name;
        double fromSeconds;
        int flags;
        float deltaX, deltaY;
        double seconds;
    };
    const Case cases[] = {
        { "up from the whole loop", 0.0, ctrlKey, 0.0f, 0.1f, 0.8 },
        { "down from the whole loop", 0.0, ctrlKey, 0.0f, -0.1f, 0.0 },
        { "down", 0.5, ctrlKey, 0.0f, -0.1f, 0.625 },
        { "sideways only", 0.5, ctrlKey, 0.3f, 0.0f, 0.625 },
        { "up near the floor", 0.3, ctrlKey, 0.0f, 0.1f, 0.25 },
        { "up with Ctrl+Shift", 0.5, ctrlKey | shiftKey, 0.0f, 0.1f, 0.4 },
        { "without Ctrl", 0.5, 0, 0.0f, 0.1f, 0.5 },
        { "with Shift only", 0.5, shiftKey, 0.0f, -0.1f, 0.5 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        GestureFixture g;
        g.processor().viewSeconds = c.fromSeconds;

        // A parent would scroll on a wheel event handed on to it.
        struct Parent : juce::Component
        {
            void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override { ++wheels; }
            int wheels = 0;
        } parent;
        parent.addAndMakeVisible (g.editor());

        wheel (g.editor(), 120.0f, c.flags, c.deltaX, c.deltaY);
        EXPECT_NEAR (g.processor().viewSeconds.load(), c.seconds, 1.0e-12);
        // The editor keeps the event even in the cases without Ctrl, where it does nothing with
        // it.
        EXPECT_EQ (parent.wheels, 0);
        // The parent is destroyed before the fixture that holds the editor, so the editor is taken
        // out of it first.
        parent.removeChildComponent (&g.editor());
    }
}

// Twelve steps each way are more than the range needs, so the later ones also check that zooming
// against a limit leaves the view where it is. Halving reaches 0.25 s at the second step; growing
// by 1.25 reaches the whole loop at the seventh.
TEST (Gestures, ZoomKeepsTheLoopPositionUnderThePointerBetweenAQuarterSecondAndTheWholeLoop)
{
    GestureFixture g;
    auto& editor = g.editor();
    // Index 38400 under pixel 300: at every span the view starts at 38400 - 0.75 x span, inside the loop.
    for (int step = 0; step < 12; ++step)
    {
        editor.zoomAt (0.5, 300.0f);
        EXPECT_NEAR (300.0 * editor.visibleSpan() / 400.0 + editor.viewStart, 38400.0, 1.0e-6) << step;
    }
    EXPECT_DOUBLE_EQ (g.processor().viewSeconds.load(), 0.25);
    EXPECT_DOUBLE_EQ (editor.visibleSpan(), 12800.0);

    for (int step = 0; step < 12; ++step)
        editor.zoomAt (1.25, 300.0f);
    EXPECT_EQ (g.processor().viewSeconds.load(), 0.0) << "the whole loop is stored as 0";
    EXPECT_EQ (editor.viewStart, 0.0);

    // At the strip's right edge the view ends with the loop.
    editor.zoomAt (0.5, 400.0f);
    // Index 51200 stays under pixel 400, so half the loop starts at 51200 - 25600.
    EXPECT_DOUBLE_EQ (editor.viewStart, 25600.0);
}

// An unprepared processor has no loop length to map pixels onto, so these gestures have to leave
// the stored view and the preview untouched.
TEST (Gestures, WithoutALoopZoomAndPreviewDoNothing)
{
    QuillonProcessor processor; // never prepared
    processor.uiW = 400;
    // A stored span other than 0 makes an unwanted zoom visible: a halving would leave 0.25.
    processor.viewSeconds = 0.5;
    QuillonEditor editor (processor);

    click (editor, 100.0f, leftButton | ctrlKey | shiftKey);
    wheel (editor, 100.0f, ctrlKey, 0.0f, 1.0f);
    EXPECT_EQ (processor.viewSeconds.load(), 0.5);
    EXPECT_EQ (editor.viewStart, 0.0);

    MousePress press (editor, 100.0f, leftButton | altKey);
    // Checked while the button is still down, since a release would end a preview and hide that
    // one had started.
    EXPECT_FALSE (editor.previewing);
    EXPECT_EQ (processor.previewPosition.load(), -1);
    press.release();
}
