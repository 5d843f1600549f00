#pragma once

#include "editor/ClipDrag.h"
#include "editor/RecordingStatus.h"
#include "editor/Shimmer.h"
#include "editor/StripCache.h"
#include "editor/ViewMapping.h"
#include "export/ClipInProgress.h"
#include "news/NewsDot.h"
#include "plugin/LoopAccess.h"
#include "plugin/QuillonProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_opengl/juce_opengl.h>

#include <memory>
#include <vector>

namespace quillon
{
class HistoryView;

// The plug-in window: one resizable waveform strip showing the whole capture loop. Everything
// that must outlive a closed window (size, zoom, frame rate, OpenGL, theme, view, gain) lives in
// the processor's settings; the editor keeps only the view state of one opening. Its members are
// defined in the files named after it (QuillonEditor*.cpp); the settings menu (SettingsMenu.h),
// the recording status over the strip (RecordingStatus.h) and the recording history shown in the
// strip's place (HistoryView.h) are built on its public side.
class QuillonEditor : public juce::AudioProcessorEditor, public juce::Timer
{
public:
    // What the current mouse press is doing.
    enum class GestureMode
    {
        idle = 0,
        selecting = 1,
        scrolling = 2,
        exportArmed = 3
    };

    // Shows the news of the service at newsService in its top-left corner; an empty URL shows
    // none. The owner decides: the processor's createEditor gives the maker's service.
    QuillonEditor (QuillonProcessor& owner, const juce::URL& newsService);
    ~QuillonEditor() override;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void paint (juce::Graphics& g) override;
    void resized() override;
    void timerCallback() override;

    // (Re)starts the refresh timer from the stored frame rate, held to 1..60 frames per second.
    void updateTimerRate();
    // Attaches or detaches the OpenGL context to follow the `openGL` setting.
    void updateOpenGL();
    // Size, OpenGL and frame rate from the settings, then a repaint: what the refresh timer does
    // once it finds that a state restore has run (QuillonProcessor::getRestoreCount).
    void applySettings();

    // The room the window may take on its display (this editor's pixels; an empty room bounds
    // nothing): from now on a stored size too big for it is shown as the largest size of the same
    // proportions that fits, and stays stored for a larger display. The constructor gives the
    // main display's work area; a window that adds a frame around the editor gives less.
    void fitWithin (juce::Rectangle<int> room);
    // The size shown for a stored size (already held to the limits) in a room.
    static juce::Rectangle<int> fittedSize (juce::Rectangle<int> stored, juce::Rectangle<int> room);

    // Scales the visible span by factor (below 1 zooms in) around pixel x, which keeps showing the
    // same loop position. The span stays between a quarter of a second and the whole loop.
    void zoomAt (double factor, float x);
    // Shows the whole loop again, unzoomed and without a selection.
    void showWholeLoop();
    // Starts writing what the loop holds under the selection to a clip file and hands the file to
    // clipDrag: at once where the drag names the file only after the release (which waits for the
    // clip to be complete), otherwise on the first drag of the press that finds it complete.
    void exportSelection();

    // Shows the settings menu (SettingsMenu.h) at the mouse pointer and returns at once (right
    // button).
    void showSettingsMenu();
    // Opens the folder dialog starting at the recording folder, and records into the folder
    // chosen; a cancelled dialog changes nothing. Returns at once.
    void chooseRecordingFolder();

    // The view mapping for the loop as it is now, the zoom, the left edge and the width.
    ViewMapping currentMapping() const;

    // Width and height limits of the window.
    static constexpr int minWidth = 400, minHeight = 40, maxWidth = 6000, maxHeight = 800;

    QuillonProcessor& processor;
    juce::OpenGLContext openGLContext;
    // The news indicator in the top-left corner; it places itself and stays hidden until it has news.
    std::unique_ptr<quillon::NewsDot> newsDot;
    // Why audio is not being kept, in the bottom-right corner; hidden while all is well.
    std::unique_ptr<RecordingStatus> recordingStatus;
    // The recording folder's timeline over the strip, while the user has switched to it.
    std::unique_ptr<quillon::HistoryView> historyView;

    bool previewing = false; // an Alt preview runs and ends when Alt is released
    double viewStart = 0.0;  // loop index at the left edge
    juce::int32 selectionStart = -1, selectionEnd = -1; // loop indices, half-open; -1 = none

    // What the current mouse press is doing and what it began from; every press starts afresh.
    struct Press
    {
        GestureMode mode = GestureMode::idle;
        juce::int32 selectionAnchor = 0; // loop index where a selecting drag began
        float scrollStartX = 0.0f;       // mouse x and left edge when a middle-button scroll began
        double scrollStartView = 0.0;
        bool clipExported = false; // this press has exported its one clip
        bool clipHandedOff = false; // and handed it to clipDrag
    };
    Press press;

    // Where a finished clip goes: the system's drag out of this editor.
    quillon::ClipDrag clipDrag = quillon::externalFileDrag (*this);
    // Whether clipDrag may be handed a clip that is still being written (see ClipDrag.h).
    bool dragBeforeClipIsComplete = quillon::dragNamesTheFileOnlyAfterMouseUp;
    // The clip of the current press, until the press ends.
    std::unique_ptr<quillon::ClipInProgress> clipInProgress;

    // Per-column upper and lower values of lane 1 and (stereo view) lane 2, reused by every paint.
    std::vector<float> columnTop, columnBottom, columnTop2, columnBottom2;

    // What one frame read of the loop: the mapping, the columns holding audio, the loop index of
    // the record line, and the columns whose picture was redrawn (none, some or all).
    struct StripFrame
    {
        bool hasLoop = false;
        ViewMapping map;
        int filled = 0;
        juce::int64 recordIndex = 0;
        juce::Range<int> changed;
    };
    // Reads what the loop holds into the column buffers (only the columns new audio can have
    // changed, unless the view, the look or the loop changed) and redraws those in the picture.
    // Without takeNewAudio, audio that arrived since the last refresh waits for the next one
    // (the refresh timer's), and the record line stays where that refresh found it.
    StripFrame refreshStrip (bool takeNewAudio = true);
    // The sheen of the band laid over the kept picture in strip.shown, through the lanes'
    // coverage (what a paint then shows of the strip on an unscaled display).
    void layShimmer (const ShimmerBand& band);
    // Draws the lanes' coverage of the columns redrawn since it was last brought up to date (a
    // sheen does it when it reaches them).
    void bringCoverageUpToDate();
    // The band's clip: its columns, rounded, over the full height; empty while it rests.
    juce::Rectangle<int> bandClip (const ShimmerBand& band) const;
    // The still parts of the strip as last drawn, and what the last paint drew over them.
    StripCache strip;

private:
    // Plays the loop from the audio under pixel x while Alt is held (an Alt press).
    void startPreview (float x);
    // Hands the clip of this press to clipDrag once it may be (see exportSelection).
    void handOffClip();
    // Ends the clip of the press: it is complete before this returns; deleted if never handed off.
    void endClip();
    void layoutChildren();
    ViewMapping mappingFor (const quillon::LoopSnapshot& loop) const;

    // Draws the columns given afresh in the kept picture (their coverage waits, see StripCache).
    void redrawColumns (const ViewMapping& map, int filled, juce::Range<int> columns);
    // The still parts, for the columns given: background, centre lines, selection, waves.
    void drawStripBase (juce::Graphics& g, const ViewMapping& map, int filled, juce::Range<int> columns);
    // One lane's filled and outlined wave over the given columns of the first `count`.
    void drawLane (juce::Graphics& g, const std::vector<float>& tops, const std::vector<float>& bottoms,
                   float laneTop, float laneHeight, int count, juce::Range<int> columns);
    // The sheen over one lane's wave, clipped to the band, filling the wave's path (a scaled display).
    void drawShimmer (juce::Graphics& g, const std::vector<float>& tops, const std::vector<float>& bottoms,
                      float laneTop, float laneHeight, int count, const ShimmerBand& band);
    float laneGain() const; // the display gain as a factor; 0 draws flat lines
    // The parts of the window that changed since the last paint (a timer tick's repaint).
    void repaintChanges();

    // Shows the stored size held to the resize limits (and stores it so held), fitted into the
    // room, keeping the position.
    void showStoredSize();

    // The dialog of "Set Recording Path...": replaced on every use, destroyed with the editor.
    std::unique_ptr<juce::FileChooser> folderChooser;
    // The processor's restore count this editor has taken on (see applySettings).
    juce::uint32 restoresSeen = 0;

    juce::Rectangle<int> room;
    // Set while the editor sizes itself (when it opens, to a restored size, to fit a display):
    // such a resize is neither stored nor news for the host.
    bool sizingItself = true;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuillonEditor)
};
} // namespace quillon
