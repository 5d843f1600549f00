// The recording history in the editor's strip, over segment files the real recorder wrote: the
// switch between the loop and the history, what the timeline draws, and the clips and previews
// taken from the files, also when a file has gone.
#include "EditorFixture.h"
#include "MenuWalk.h"
#include "MousePress.h"
#include "editor/HistoryView.h"
#include "editor/SettingsMenu.h"
#include "support/ScratchFolders.h"
#include "support/SegmentReading.h"
#include "support/StampReading.h"
#include "support/StateChanges.h"
#include "support/Waiting.h"
#include "wav/ClipFolder.h"

#include <gtest/gtest.h>

#include <thread>

using namespace quillon;
using namespace quillon::test;

namespace
{
constexpr double historyRate = 4000.0;

// An editor 600 pixels wide on a processor at 4 kHz whose recorder writes 32-bit float segments
// (the frames come back exactly) into a folder of its own.
struct HistoryFixture
{
    HistoryFixture()
    {
        processor().recorder.bitDepth = 32;
        processor().autoTrim = false;
        processor().recorder.setFolder (folder);
    }

    QuillonProcessor& processor() { return f.processor(); }
    QuillonEditor& editor() { return *f.editor; }
    quillon::HistoryView& view() { return *f.editor->historyView; }

    // Records `seconds` of signature audio through the audio callback (absolute frame k of the
    // processor holds signature (k)) and waits until the recorder has written it.
    void record (double seconds)
    {
        f.harness.captureSignature ((juce::int64) (seconds * historyRate));
        ASSERT_TRUE (waitUntilDrained (processor().recorder));
    }

    // Half a second, a pause of 4.5 s, a second: two runs that neither their stamps nor the
    // times in their names (whole seconds) join.
    void recordTwoRunsWithAGap()
    {
        record (0.5);
        processor().recorder.setFolder ({});
        std::this_thread::sleep_for (std::chrono::milliseconds (4500));
        processor().recorder.setFolder (folder);
        record (1.0);
        showHistory (2, 6000);
    }

    // Shows the history and waits until it holds `runs` runs of the frames given (in all).
    void showHistory (size_t runs, juce::int64 frames)
    {
        view().setShown (true);
        const bool seen = waitFor ([&] {
            const auto t = processor().history.snapshot();
            juce::int64 total = 0;
            for (const auto& run : t->runs)
                total += run.framesNow();
            return t->runs.size() == runs && total == frames && t->overviewProgress >= 1.0f;
        });
        view().refresh();
        // The timeline ends now: held still, so pixels computed here are where the paint puts them.
        const double now = view().clockMs();
        view().clockMs = [now] { return now; };
        juce::String shown;
        for (const auto& run : view().shownTimeline().runs)
            shown << juce::String (run.startMs, 0) << " +" << run.framesNow() << (run.live ? " live" : "") << "; ";
        ASSERT_TRUE (seen) << "the history never showed " << runs << " runs of " << frames << " frames: " << shown;
    }

    const quillon::HistoryRun& run (size_t r) { return view().shownTimeline().runs[r]; }

    // The pixel column of a frame of a run, as the view maps it now.
    float xOf (size_t r, juce::int64 frame) { return view().currentMapping().msToX (run (r).clockMsAt (frame)); }

    juce::Image render()
    {
        juce::Image image (juce::Image::ARGB, view().getWidth(), view().getHeight(), true, juce::SoftwareImageType());
        juce::Graphics g (image);
        view().paint (g);
        return image;
    }

    // Clips handed to the drag.
    std::vector<juce::File> dragged;

    juce::File folder = makeScratchFolder ("History");
    EditorFixture f { historyRate, 2.0, 600, 120 };
};

// True when some pixel of the column, between the status line and the clock, is not the colour.
bool columnShowsMoreThan (const juce::Image& image, int x, juce::Colour colour)
{
    for (int y = 16; y < image.getHeight() - 16; ++y)
        if (! looksLike (image.getPixelAt (x, y), colour, 1))
            return true;
    return false;
}
} // namespace

TEST (HistoryView, AMenuEntryAfterTheThemesAndTheHKeySwitchTheStripWithoutTouchingTheSavedState)
{
    HistoryFixture h;
    StateChanges changes (h.processor());
    juce::MemoryBlock before;
    h.processor().getStateInformation (before);

    const auto lines = describeMenu (buildSettingsMenu (h.editor()));
    const auto themes = std::find (lines.begin(), lines.end(), "> Themes");
    ASSERT_NE (themes, lines.end());
    const auto entry = std::find (themes, lines.end(), "Recording History");
    ASSERT_NE (entry, lines.end());
    EXPECT_TRUE (std::all_of (themes + 1, entry, [] (const std::string& l) { return l.rfind ("  ", 0) == 0; }))
        << "the entry comes right after the themes' submenu";

    const auto menu = buildSettingsMenu (h.editor());
    const auto* item = findEntry (menu, { "Recording History" });
    ASSERT_NE (item, nullptr);
    EXPECT_EQ (item->shortcutKeyDescription, "H");
    item->action();
    EXPECT_TRUE (h.view().isShown());
    EXPECT_TRUE (findEntry (buildSettingsMenu (h.editor()), { "Recording History" })->isTicked);

    // The key, from the editor; with Ctrl it stays the host's.
    EXPECT_FALSE (h.view().keyPressed (juce::KeyPress ('h', juce::ModifierKeys::ctrlModifier, 'h'), &h.editor()));
    EXPECT_TRUE (h.view().isShown());
    EXPECT_TRUE (h.view().keyPressed (juce::KeyPress ('h', {}, 'h'), &h.editor()));
    EXPECT_FALSE (h.view().isShown());
    EXPECT_TRUE (h.view().keyPressed (juce::KeyPress ('H', juce::ModifierKeys::shiftModifier, 'H'), &h.editor()));
    EXPECT_TRUE (h.view().isShown());

    juce::MemoryBlock after;
    h.processor().getStateInformation (after);
    EXPECT_EQ (before, after);
    EXPECT_EQ (changes.count.load(), 0);
}

TEST (HistoryView, DrawsRunsWhereTheyWereRecordedLeavesTheGapEmptyAndPutsTheRecordLineAtTheNewestFrame)
{
    HistoryFixture h;
    h.recordTwoRunsWithAGap();

    ASSERT_FALSE (h.run (0).live);
    ASSERT_TRUE (h.run (1).live);
    const auto image = h.render();
    const auto& theme = themeFor (h.processor().theme.load());
    const auto middle = [&] (size_t r) { return juce::roundToInt (h.xOf (r, 1000)); };
    const int gap = juce::roundToInt ((h.xOf (0, 2000) + h.xOf (1, 0)) * 0.5f);
    EXPECT_TRUE (columnShowsMoreThan (image, middle (0), theme.background));
    EXPECT_TRUE (columnShowsMoreThan (image, middle (1), theme.background));
    EXPECT_FALSE (columnShowsMoreThan (image, gap, theme.background)) << "the gap at x " << gap << " is drawn on";
    EXPECT_LT (h.xOf (0, 2000) + 100.0f, h.xOf (1, 0)) << "a gap of over 4 s in about 6 s shows as a gap";

    const int line = juce::jmin ((int) std::floor (h.xOf (1, 4000)), image.getWidth() - 2); // kept in sight at the edge
    EXPECT_TRUE (looksLike (image.getPixelAt (line, 60), theme.recordLine, 8)) << "record line at x " << line;
    h.processor().paused = true;
    EXPECT_FALSE (looksLike (h.render().getPixelAt (line, 60), theme.recordLine, 8));
}

TEST (HistoryView, AClipDraggedOutAcrossSegmentFilesHoldsTheRecordedFramesExactly)
{
    HistoryFixture h;
    h.record (70.0); // three segment files: 30, 30 and 10 s
    ASSERT_EQ (segmentFiles (h.folder).size(), 3);
    h.showHistory (1, 280000);
    h.view().clipDrag = [&] (const juce::File& clip) { h.dragged.push_back (clip); };

    // Drag from 20 s to 50 s of the run, then drag the selection out.
    const float from = h.xOf (0, 80000), to = h.xOf (0, 200000);
    MousePress (h.view(), from, leftButton).dragTo (to).release();
    const auto selection = h.view().selection;
    ASSERT_FALSE (selection.isEmpty());
    MousePress (h.view(), (from + to) * 0.5f, leftButton).dragTo ((from + to) * 0.5f + 6.0f).release();

    ASSERT_EQ (h.dragged.size(), 1u);
    const auto clip = readWithJuce (h.dragged[0]);
    ASSERT_TRUE (clip.has_value());
    const auto first = (juce::int64) std::floor ((selection.getStart() - h.run (0).startMs) * historyRate / 1000.0);
    const auto end = (juce::int64) std::floor ((selection.getEnd() - h.run (0).startMs) * historyRate / 1000.0);
    ASSERT_LT (first, 120000);
    ASSERT_GT (end, 120000);
    EXPECT_EQ (clip->frames, end - first);
    EXPECT_EQ (clip->rate, historyRate);
    EXPECT_TRUE (framesMatch (clip->audio, (int) (end - first), [&] (int k, int ch) { return signature (first + k, ch); }, 0.0f));

    // Stamped with the clock time of its first frame, as the run's files place it: the files keep
    // no host timeline.
    const auto stamp = readStampBothWays (h.dragged[0]);
    ASSERT_TRUE (stamp.has_value());
    const auto heard = juce::Time ((juce::int64) std::llround (h.run (0).clockMsAt (first)));
    EXPECT_LE (std::abs (stamp->firstFrame.toMilliseconds() - heard.toMilliseconds()), 1000) << "whole seconds";
    EXPECT_EQ (stamp->timeReference, framesSinceLocalMidnight (heard, historyRate));
    EXPECT_NE (stamp->runId, h.run (0).originatorReference) << "a clip has a run id of its own";
}

TEST (HistoryView, ASelectionOverAGapTakesTheRunItStartsIn)
{
    HistoryFixture h;
    h.recordTwoRunsWithAGap();
    h.view().clipDrag = [&] (const juce::File& clip) { h.dragged.push_back (clip); };

    const auto& first = h.run (0);
    h.view().selection = { first.clockMsAt (1000), h.run (1).clockMsAt (2000) };
    const float x = h.xOf (0, 1500);
    MousePress (h.view(), x, leftButton).dragTo (x + 6.0f).release();

    ASSERT_EQ (h.dragged.size(), 1u);
    const auto clip = readWithJuce (h.dragged[0]);
    ASSERT_TRUE (clip.has_value());
    EXPECT_EQ (clip->frames, 1000);
    EXPECT_TRUE (framesMatch (clip->audio, 1000, [] (int k, int ch) { return signature (1000 + k, ch); }, 0.0f));
    EXPECT_TRUE (h.view().getMessage().contains ("gap")) << h.view().getMessage();
}

TEST (HistoryView, PreviewPlaysTheFilesFromThePointUnderThePointer)
{
    HistoryFixture h;
    h.record (40.0);
    h.showHistory (1, 160000);
    h.processor().paused = true; // the blocks below are not recorded

    // Alt-press at 29 s: the preview crosses into the second file.
    MousePress press (h.view(), h.xOf (0, 116000), leftButton | altKey);
    ASSERT_TRUE (h.view().isPreviewing());
    auto& ring = h.processor().streamedPreview;
    ASSERT_TRUE (waitFor ([&] { return ring.freeSpace() < quillon::StreamedPreview::ringFrames - 16384; }));

    juce::AudioBuffer<float> heard (2, 16384);
    for (int done = 0; done < heard.getNumSamples(); done += 512)
    {
        auto block = makeBlock (512, 2, [] (int, int) { return 0.0f; });
        h.f.harness.process (block);
        for (int ch = 0; ch < 2; ++ch)
            heard.copyFrom (ch, done, block, ch, 0, 512);
    }
    // The first frame heard is the frame under the pointer, give or take the column's width.
    juce::int64 start = -1;
    for (juce::int64 f = 116000 - 200; f < 116000 + 200 && start < 0; ++f)
        if (heard.getSample (0, 0) == signature (f, 0))
            start = f;
    ASSERT_GE (start, 0) << "the preview does not start near the frame under the pointer";
    EXPECT_TRUE (framesMatch (heard, 16384, [&] (int k, int ch) { return signature (start + k, ch); }, 0.0f));
    EXPECT_EQ (ring.underruns(), 0);

    press.release();
    EXPECT_FALSE (h.view().isPreviewing());
    EXPECT_FALSE (ring.isPlaying());
}

TEST (HistoryView, AFileRemovedWhileShownFailsTheClipAndStopsThePreviewWithAMessage)
{
    HistoryFixture h;
    h.record (40.0);
    h.showHistory (1, 160000);
    h.view().clipDrag = [&] (const juce::File& clip) { h.dragged.push_back (clip); };
    h.processor().paused = true;
    ASSERT_TRUE (segmentFiles (h.folder)[0].deleteFile());

    h.view().selection = { h.run (0).clockMsAt (4000), h.run (0).clockMsAt (8000) };
    const float x = h.xOf (0, 6000);
    MousePress (h.view(), x, leftButton).dragTo (x + 6.0f).release();
    EXPECT_TRUE (h.dragged.empty());
    EXPECT_TRUE (h.view().getMessage().startsWith ("No clip")) << h.view().getMessage();
    EXPECT_TRUE (quillon::clipFolder().findChildFiles (juce::File::findFiles, false, "*.part").isEmpty());

    MousePress press (h.view(), x, leftButton | altKey);
    ASSERT_TRUE (h.view().isPreviewing());
    ASSERT_TRUE (waitFor ([&] {
        auto block = makeBlock (512, 2, [] (int, int) { return 0.0f; });
        h.f.harness.process (block);
        return ! h.processor().streamedPreview.isPlaying();
    }));
    h.view().tick();
    EXPECT_FALSE (h.view().isPreviewing());
    EXPECT_TRUE (h.view().getMessage().startsWith ("Preview stopped")) << h.view().getMessage();
    press.release();

    // The next scan leaves the file out.
    EXPECT_TRUE (waitFor ([&] {
        juce::int64 total = 0;
        for (const auto& run : h.processor().history.snapshot()->runs)
            total += run.framesNow();
        return total == 40000;
    }));
}

TEST (HistoryView, ZoomsAndScrollsAsTheLoopDoesAndFollowsNowOnlyWhileItShowsTheEnd)
{
    HistoryFixture h;
    h.record (8.0);
    h.showHistory (1, 32000);
    auto& view = h.view();
    const auto whole = view.currentMapping();

    // Ctrl+wheel at the right edge: 0.8 of the span, still ending where the timeline ends.
    view.mouseWheelMove (mouseEventAt (view, { 600.0f, 60.0f }, ctrlKey, { 600.0f, 60.0f }), juce::MouseWheelDetails { 0.0f, 1.0f, false, false, false });
    auto zoomed = view.currentMapping();
    EXPECT_NEAR (zoomed.spanMs, whole.spanMs * 0.8, 1.0);
    EXPECT_NEAR (zoomed.startMs + zoomed.spanMs, whole.startMs + whole.spanMs, 1.0);

    // A middle drag to the right shows older audio and stays there.
    MousePress (view, 300.0f, middleButton).dragTo (400.0f).release();
    const auto scrolled = view.currentMapping();
    EXPECT_NEAR (scrolled.startMs, zoomed.startMs - zoomed.spanMs / 6.0, 1.0);
    std::this_thread::sleep_for (std::chrono::milliseconds (50));
    EXPECT_EQ (view.currentMapping().startMs, scrolled.startMs);

    // Ctrl+Shift clicks zoom in down to a quarter of a second, keeping the point under the pointer.
    const double under = scrolled.xToMs (150.0);
    for (int i = 0; i < 20; ++i)
        click (view, 150.0f, leftButton | ctrlKey | shiftKey);
    EXPECT_EQ (view.currentMapping().spanMs, 250.0);
    EXPECT_NEAR (view.currentMapping().xToMs (150.0), under, 1.0);
    // Ctrl+Shift right clicks zoom out to the whole timeline again.
    for (int i = 0; i < 20; ++i)
        click (view, 150.0f, rightButton | ctrlKey | shiftKey);
    EXPECT_NEAR (view.currentMapping().spanMs, whole.spanMs, 200.0);
}
