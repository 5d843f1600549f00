// The history for real: an editor on the X display over segment files the real recorder wrote,
// switched to the history by the H key, a selection made and dragged out by the X pointer into
// a window of another program that accepts file drops. The history is then pictured in a dark
// and a light theme (written to $QUILLON_HISTORY_PICTURES when set, to be looked at).
#include "editor/HistoryView.h"
#include "editor/QuillonEditor.h"
#include "editor/Themes.h"
#include "support/MessagePump.h"
#include "support/ProcessorHarness.h"
#include "support/ScratchFolders.h"
#include "support/SegmentReading.h"
#include "support/WavReading.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <thread>

using namespace quillon;
using namespace quillon::test;

namespace
{
juce::Image picture (QuillonEditor& editor, int theme)
{
    editor.processor.theme = theme;
    auto image = editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);
    if (const char* dir = std::getenv ("QUILLON_HISTORY_PICTURES"))
    {
        const auto file = juce::File (dir).getChildFile ("history-" + juce::String (themeFor (theme).name).replace (" ", "-").toLowerCase() + ".png");
        file.deleteFile();
        juce::FileOutputStream out (file);
        juce::PNGImageFormat().writeImageToStream (image, out);
    }
    return image;
}
} // namespace

TEST (HistoryDrag, TheHKeyShowsTheHistoryAndASelectionAcrossSegmentFilesIsDroppedIntoAnotherProgram)
{
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        GTEST_SKIP() << "needs an X display (run under tests/support/with-display.sh)";

    // 70 s at 4 kHz in three segment files of 32-bit floats; a tone that swells and fades so the
    // picture has a shape, with the signature's frame-by-frame differences on top.
    constexpr double rate = 4000.0;
    ProcessorHarness h (rate, 2.0);
    const auto folder = makeScratchFolder ("History");
    h->recorder.bitDepth = 32;
    h->autoTrim = false;
    h->recorder.setFolder (folder);
    const auto sample = [] (juce::int64 frame, int ch) {
        const double t = (double) frame / rate;
        const double swell = 0.15 + 0.6 * std::abs (std::sin (t * 0.35));
        return (float) (swell * std::sin (t * 440.0 * (ch == 0 ? 1.0 : 1.01))) + signature (frame, ch) * 0.01f;
    };
    for (juce::int64 done = 0; done < (juce::int64) (70 * rate); done += 500)
    {
        auto block = makeBlock (500, 2, [&] (int k, int ch) { return sample (done + k, ch); });
        h.process (block);
    }
    ASSERT_TRUE (waitUntilDrained (h->recorder));
    ASSERT_EQ (segmentFiles (folder).size(), 3);
    h->uiW = 500;
    h->uiH = 120;

    QuillonEditor editor (*h, juce::URL()); // no news
    editor.setTopLeftPosition (50, 300);
    editor.addToDesktop (0);
    editor.setVisible (true);
    auto& view = *editor.historyView;

    const auto home = juce::File (juce::SystemStats::getEnvironmentVariable ("HOME", {}));
    const auto ready = home.getChildFile ("drop-target-ready");
    const auto dropped = home.getChildFile ("drop-target-dropped");
    juce::ChildProcess target, keys, pointer;
    ASSERT_TRUE (target.start (juce::StringArray { QUILLON_DROP_TARGET, "650", "300", ready.getFullPathName(),
                                                   dropped.getFullPathName() }));

    // A click gives the editor the keyboard; H switches to the history. Once its files are read,
    // select from pixel 100 to 300 (14 s to 42 s of 70, over the first file's end), press inside, move past the threshold,
    // travel to the target and release there.
    bool keysSent = false, pointerStarted = false;
    runLoopUntil (
        [&] {
            if (ready.exists() && ! keysSent)
                keysSent = keys.start (juce::StringArray { "xdotool", "mousemove", "450", "360", "click", "1", "sleep",
                                                           "0.2", "key", "h" });
            const auto& shown = view.shownTimeline();
            const bool loaded = view.isShown() && shown.runs.size() == 1 && shown.runs[0].framesNow() == 280000
                && shown.overviewProgress >= 1.0f;
            if (loaded && ! pointerStarted)
                pointerStarted = pointer.start (juce::StringArray {
                    "xdotool", "mousemove", "150", "360", "mousedown", "1", "sleep", "0.1", "mousemove", "250", "360",
                    "sleep", "0.1", "mousemove", "350", "360", "sleep", "0.1", "mouseup", "1", "sleep", "0.1",
                    "mousemove", "250", "360", "mousedown", "1", "sleep", "0.2", "mousemove", "260", "365", "sleep",
                    "0.2", "mousemove", "500", "365", "sleep", "0.2", "mousemove", "740", "365", "sleep", "0.3",
                    "mousemove", "750", "370", "sleep", "0.3", "mouseup", "1" });
        },
        [&] { return dropped.exists(); }, 20000);
    keys.waitForProcessToFinish (5000);
    pointer.waitForProcessToFinish (5000);
    target.waitForProcessToFinish (5000);

    ASSERT_TRUE (view.isShown()) << "the H key did not switch to the history";
    ASSERT_TRUE (pointerStarted) << "the history never showed the recorded run, or xdotool did not start";
    ASSERT_TRUE (dropped.existsAsFile()) << "nothing was dropped on the other program's window";
    const auto files = juce::StringArray::fromLines (dropped.loadFileAsString());
    ASSERT_EQ (files.size(), 1) << dropped.loadFileAsString();
    const auto clip = readWithJuce (juce::File (files[0]));
    ASSERT_TRUE (clip.has_value()) << files[0];

    const auto& run = view.shownTimeline().runs[0];
    const auto first = (juce::int64) std::floor ((view.selection.getStart() - run.startMs) * rate / 1000.0);
    const auto end = (juce::int64) std::floor ((view.selection.getEnd() - run.startMs) * rate / 1000.0);
    EXPECT_LT (first, 120000);
    EXPECT_GT (end, 120000);
    EXPECT_EQ (clip->frames, end - first);
    EXPECT_TRUE (framesMatch (clip->audio, (int) (end - first), [&] (int k, int ch) { return sample (first + k, ch); }, 0.0f));

    // Both kinds of theme: the wave stands out from the background in each.
    for (const int theme : { 0, 9 })
    {
        const auto image = picture (editor, theme);
        const auto background = themeFor (theme).background;
        int drawn = 0;
        for (int x = 0; x < image.getWidth(); x += 5)
            drawn += image.getPixelAt (x, 30).getPerceivedBrightness() != background.getPerceivedBrightness() ? 1 : 0;
        EXPECT_GT (drawn, image.getWidth() / 10) << themeFor (theme).name;
    }
}
