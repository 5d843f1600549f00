// The real thing once: a pointer driven through the X server selects on the strip of an editor in
// this process, presses inside the selection and drags it out, and a window of another process
// that accepts file drops receives the finished clip.
#include "editor/QuillonEditor.h"
#include "export/ClipInProgress.h"
#include "support/MessagePump.h"
#include "support/ProcessorHarness.h"
#include "support/WavReading.h"
#include "wav/ClipFolder.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

using namespace quillon;
using namespace quillon::test;

TEST (ExternalDrag, TheSelectionDraggedOutOfTheEditorArrivesInAnotherProgramAsAFinishedWavFile)
{
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        GTEST_SKIP() << "needs an X display (run under tests/support/with-display.sh)";

    // One full pass of the record line: loop index k holds absolute frame k. 7200 frames a pixel,
    // so the clip is long enough to be written while the drag is under way: the drop must still
    // find it complete.
    ProcessorHarness h (48000.0, 60.0);
    static_assert (1080000 > quillon::ClipInProgress::writtenAtOnceFrames);
    h->autoTrim = false;
    h.captureSignature (h.loopLength());
    h->uiW = 400;
    h->uiH = 120;

    QuillonEditor editor (*h, {});
    editor.setTopLeftPosition (100, 300);
    editor.addToDesktop (0);
    editor.setVisible (true);

    const auto home = juce::File (juce::SystemStats::getEnvironmentVariable ("HOME", {}));
    const auto ready = home.getChildFile ("drop-target-ready");
    const auto dropped = home.getChildFile ("drop-target-dropped");
    juce::ChildProcess target, pointer;
    ASSERT_TRUE (target.start (juce::StringArray { QUILLON_DROP_TARGET, "650", "300", ready.getFullPathName(),
                                                   dropped.getFullPathName() }));

    // Once the target is shown: select from pixel 50 to pixel 200 of the strip, press inside the
    // selection, move past the threshold, travel to the target and release there.
    bool pointerStarted = false;
    runLoopUntil (
        [&] {
            if (ready.exists() && ! pointerStarted)
                pointerStarted = pointer.start (juce::StringArray {
                    "xdotool", "mousemove", "150", "360", "mousedown", "1", "sleep", "0.1", "mousemove", "220", "360",
                    "sleep", "0.1", "mousemove", "300", "360", "sleep", "0.1", "mouseup", "1", "sleep", "0.1",
                    "mousemove", "250", "360", "mousedown", "1", "sleep", "0.2", "mousemove", "260", "365", "sleep",
                    "0.2", "mousemove", "500", "365", "sleep", "0.2", "mousemove", "740", "365", "sleep", "0.3",
                    "mousemove", "750", "370", "sleep", "0.3", "mouseup", "1" });
        },
        [&] { return dropped.exists(); }, 15000);
    pointer.waitForProcessToFinish (5000);
    target.waitForProcessToFinish (5000);

    ASSERT_TRUE (pointerStarted) << "the drop target never showed, or xdotool did not start";
    EXPECT_EQ (editor.selectionStart, 360000);
    EXPECT_EQ (editor.selectionEnd, 1440000);
    ASSERT_TRUE (editor.press.clipExported) << "the press inside the selection exported nothing";
    ASSERT_TRUE (dropped.existsAsFile()) << "nothing was dropped on the other program's window";
    const auto files = juce::StringArray::fromLines (dropped.loadFileAsString());
    ASSERT_EQ (files.size(), 1) << dropped.loadFileAsString();
    const juce::File clip (files[0]);
    EXPECT_TRUE (clip.isAChildOf (quillon::clipFolder()));
    const auto content = readWithJuce (clip);
    ASSERT_TRUE (content.has_value()) << clip.getFullPathName();
    EXPECT_TRUE (framesMatch (content->audio, 1080000, [] (int k, int ch) { return signature (360000 + k, ch); }, 0.0f));
}
