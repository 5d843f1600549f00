#pragma once

#include "editor/ClipDrag.h"
#include "editor/HistoryMapping.h"
#include "editor/HistoryPreview.h"
#include "export/ClipInProgress.h"
#include "history/RecordingHistory.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace quillon
{
class QuillonEditor;

// The recording folder as one timeline in the editor's strip, in place of the loop: the runs of
// segment files joined, gaps between them left empty, clock times along the bottom, the newest
// audio at the right with the record line there while the recorder writes. The same gestures as
// the loop's strip select, preview (Alt, played from the files) and drag a clip out (read from
// the files). Shown or hidden by the editor: a view state, never a saved setting.
//
// The editor owns it as a child over the strip; while shown it watches the folder (the
// processor's RecordingHistory scans and builds the overview in the background) and repaints
// on a timer of its own at the editor's frame rate.
class HistoryView : public juce::Component, public juce::KeyListener, private juce::Timer
{
public:
    explicit HistoryView (QuillonEditor& editor);
    ~HistoryView() override;

    // Shows the history (and starts watching the folder) or hides it again.
    void setShown (bool shown);
    bool isShown() const noexcept { return isVisible(); }
    // The key that switches between the loop and the history, in the editor and in the manual.
    static constexpr juce::juce_wchar switchKey = 'h';

    void paint (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    // The switch key, heard from anywhere in the editor (a listener of the editor's keys).
    using juce::Component::keyPressed;
    bool keyPressed (const juce::KeyPress& key, juce::Component* origin) override;

    // Scales the visible span by factor (below 1 zooms in) around pixel x; between a quarter of a
    // second and the whole timeline.
    void zoomAt (double factor, float x);
    // The mapping the next paint uses.
    HistoryMapping currentMapping() const;

    // The selection in clock time (ms), half-open; empty when there is none.
    juce::Range<double> selection;
    // The wall clock in ms since 1970, which the timeline ends at (tests hold it still).
    std::function<double()> clockMs = [] { return (double) juce::Time::currentTimeMillis(); };
    // Where a finished clip goes: the system's drag out of this view (tests hand in their own).
    ClipDrag clipDrag = externalFileDrag (*this);
    bool dragBeforeClipIsComplete = dragNamesTheFileOnlyAfterMouseUp;
    // A short note in the strip after a refused or failed gesture; empty when there is none.
    const juce::String& getMessage() const noexcept { return message; }
    // The timeline the view shows (refreshed by its timer).
    const HistoryTimeline& shownTimeline() const noexcept { return *timeline; }
    // Reads the latest snapshot now (the timer does so on its own).
    void refresh();
    // What the timer does each frame: ends a preview whose Alt key was let go or that played out
    // (saying so when a file failed it), takes a new snapshot, keeps the timer at the editor's frame
    // rate, repaints.
    void tick();

    bool isPreviewing() const noexcept { return preview != nullptr; }

private:
    enum class Gesture
    {
        idle,
        selecting,
        scrolling,
        exportArmed
    };

    void timerCallback() override;

    double endMs() const; // where the timeline ends: now, or the newest frame when later
    void startPreview (float x);
    void stopPreview();
    void exportSelection();
    void handOffClip();
    void endClip();
    void say (const juce::String& text);
    // The run a clip or preview of the selection takes, and the frames of it: the first run the
    // selection reaches into, cut at its ends.
    struct RunPart
    {
        int run = -1;
        juce::int64 first = 0, end = 0;
    };
    std::optional<RunPart> partOf (juce::Range<double> ms) const;

    void drawLanes (juce::Graphics& g, const HistoryMapping& map);
    void drawClock (juce::Graphics& g, const HistoryMapping& map);

    QuillonEditor& editor;
    std::unique_ptr<RecordingHistory::Watch> watch;
    std::shared_ptr<const HistoryTimeline> timeline;
    juce::uint64 seenChanges = 0;

    // The view: a span of 0 is the whole timeline; following keeps the right edge at now.
    double viewSpanMs = 0.0, viewStartMs = 0.0;
    bool followingNow = true;

    Gesture gesture = Gesture::idle;
    double anchorMs = 0.0;
    float scrollStartX = 0.0f;
    double scrollStartMs = 0.0;
    bool clipExported = false, clipHandedOff = false;
    std::unique_ptr<ClipInProgress> clip;
    std::unique_ptr<HistoryPreview> preview;

    juce::String message;
    juce::uint32 messageUntil = 0;

    // Per-column min and max of each lane, reused by every paint.
    std::vector<float> mins[2], maxs[2], scratchMins, scratchMaxs;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HistoryView)
};
} // namespace quillon
