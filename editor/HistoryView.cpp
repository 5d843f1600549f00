/*
 * Draws the recorded runs as one strip of time and turns key, mouse and wheel input into zooming,
 * scrolling, selecting, previewing and dragging out a clip. What is drawn and hit-tested comes
 * from a shared timeline snapshot, which tick() replaces when the history's change count has
 * moved. Pixels and clock times convert through currentMapping(), worked out anew because the
 * right end moves with the clock. A press picks the gesture, drags advance it, and the release
 * ends the clip and the preview. partOf() then turns clock times into frames of one run, for
 * preview and export alike.
 */
#include "editor/HistoryView.h"

#include "editor/PressRules.h"
#include "editor/QuillonEditor.h"
#include "editor/StripMarks.h"
#include "editor/Themes.h"
#include "export/ClipStamp.h"
#include "export/HistoryFrames.h"
#include "history/OverviewQuery.h"

#include <cmath>

namespace quillon
{
namespace
{
// The floor zoomAt() puts under the span, so that repeated zooming in cannot shrink it towards
// zero.
constexpr double shortestViewMs = 1000.0 * shortestViewSeconds;
// Room between labelled clock ticks, and how long a note stays in the strip.
constexpr float tickPixels = 90.0f;
constexpr juce::uint32 messageMs = 4000;

// The cast selects JUCE's 0 to 255 overload of withAlpha; the float one takes 0 to 1. Pass 0 to
// 255: a larger value would wrap in the cast.
juce::Colour withAlphaByte (juce::Colour colour, int alpha)
{
    return colour.withAlpha ((juce::uint8) alpha);
}

double frameMs (const HistoryRun& run, juce::int64 frame)
{
    return run.clockMsAt (frame);
}

// Frames count from 0, so framesNow() is the first frame past the run and this is its exclusive
// end.
double runEndMs (const HistoryRun& run)
{
    return run.clockMsAt (run.framesNow());
}
} // namespace

// The timeline starts as an empty object rather than null, so currentMapping() and paint() can
// read it before the first refresh().
HistoryView::HistoryView (QuillonEditor& owner) : editor (owner), timeline (std::make_shared<HistoryTimeline>())
{
    // An opaque component has to cover its whole area itself, which is why paint() begins by
    // filling the background.
    setOpaque (true);
    setVisible (false);
    editor.addKeyListener (this);
}

// The listener goes first, while the editor reference is still valid. endClip() also deletes a
// clip file that was finished but not handed to a drag.
HistoryView::~HistoryView()
{
    editor.removeKeyListener (this);
    stopPreview();
    endClip();
}

// Visibility is the state itself, so a repeated call changes nothing. Either switch drops a
// gesture in progress with its preview and clip, because the release may no longer reach this
// view.
void HistoryView::setShown (bool shown)
{
    if (shown == isVisible())
        return;
    stopPreview();
    endClip();
    gesture = Gesture::idle;
    setVisible (shown);
    if (shown)
    {
        watch = std::make_unique<RecordingHistory::Watch> (editor.processor.history);
        refresh();
        // Has to follow setVisible(): tick() starts the timer only for a visible view, and a
        // stopped timer reports interval 0, which differs from any wanted one.
        tick(); // starts the timer
    }
    else
    {
        stopTimer();
        watch.reset();
    }
    // The whole editor, because the strip beneath this view is uncovered or covered by the switch.
    editor.repaint();
}

bool HistoryView::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    // Plain H, from anywhere in the editor: Ctrl, Alt and the command key stay the host's.
    if (key.getModifiers().isAnyModifierKeyDown() && ! key.getModifiers().isShiftDown())
        return false;
    // Either the typed character or the key code is enough, so a key press that carries no text
    // still matches. Both cases of the letter count.
    if (juce::CharacterFunctions::toLowerCase (key.getTextCharacter()) != switchKey
        && key.getKeyCode() != (int) juce::CharacterFunctions::toUpperCase (switchKey))
        return false;
    setShown (! isShown());
    return true;
}

double HistoryView::endMs() const
{
    // Files written faster than real time (or under a clock set back) end after now: the
    // timeline then ends with them.
    const double now = clockMs();
    // Takes the last run as the one that ends latest. With now at 10000 and that run ending at
    // 10250, the result is 10250.
    return timeline->runs.empty() ? now : juce::jmax (now, runEndMs (timeline->runs.back()));
}

void HistoryView::refresh()
{
    timeline = editor.processor.history.snapshot();
    // An empty timeline stands in for a null snapshot, since the readers dereference the pointer
    // without a check.
    if (timeline == nullptr)
        timeline = std::make_shared<HistoryTimeline>();
    seenChanges = editor.processor.history.changeCount();
}

void HistoryView::timerCallback()
{
    tick();
}

void HistoryView::tick()
{
    // The keyboard is asked directly, because letting go of Alt with the mouse held still brings
    // no mouse event to this view.
    if (preview != nullptr && (! juce::ModifierKeys::getCurrentModifiersRealtime().isAltDown() || ! preview->isPlaying()))
    {
        // Asked before stopPreview() destroys the object that knows the answer.
        if (preview->failed())
            say ("Preview stopped: a recording file is gone or changed");
        stopPreview();
    }
    if (editor.processor.history.changeCount() != seenChanges)
        refresh();
    if (message.isNotEmpty() && juce::Time::getMillisecondCounter() > messageUntil)
        message = {};
    // At the editor's frame rate, which the menu may have changed meanwhile.
    if (const int interval = 1000 / juce::jlimit (1, 60, editor.processor.fps.load()); isVisible() && getTimerInterval() != interval)
        startTimer (interval);
    // The timeline ends now, so every frame moves it.
    repaint();
}

// With no runs, first and now are equal and the timeline has no length. Two calls may differ as
// the clock advances, so paint() takes one mapping and hands it to drawLanes() and drawClock().
HistoryMapping HistoryView::currentMapping() const
{
    const double now = endMs();
    const double first = timeline->runs.empty() ? now : timeline->runs.front().startMs;
    return HistoryMapping::within (first, now, viewSpanMs, viewStartMs, followingNow, getWidth());
}

// A new note replaces the one showing and starts its time afresh; tick() clears it once that has
// passed.
void HistoryView::say (const juce::String& text)
{
    message = text;
    messageUntil = juce::Time::getMillisecondCounter() + messageMs;
    repaint();
}

// Goes through the runs in order and returns the first that yields at least one frame. For a run
// at 48000 Hz starting at 1000 ms, the range 1500 to 2500 ms gives frames 24000 to 72000, if the
// run is that long. A range that begins before the run is cut to frame 0.
std::optional<HistoryView::RunPart> HistoryView::partOf (juce::Range<double> ms) const
{
    const auto& runs = timeline->runs;
    for (size_t r = 0; r < runs.size(); ++r)
    {
        const auto& run = runs[r];
        // Written as a negated comparison so that a NaN rate is skipped too. Ranges are half-open:
        // a run ending exactly where the range starts is not touched by it.
        if (! (run.sampleRate > 0.0) || runEndMs (run) <= ms.getStart() || run.startMs >= ms.getEnd())
            continue;
        // Held to the run in double first: an open end (the largest double) converts to nothing.
        const auto frameAt = [&] (double t) {
            const double frame = juce::jlimit (0.0, (double) run.framesNow(), std::floor ((t - run.startMs) * run.sampleRate / 1000.0));
            return (juce::int64) frame;
        };
        const RunPart part { (int) r, frameAt (ms.getStart()), frameAt (ms.getEnd()) };
        // Both ends round down, so a range lying within one frame comes out empty and the search
        // moves on to the next run.
        if (part.end > part.first)
            return part;
    }
    return std::nullopt;
}

// Later drawing covers earlier: the selection band lies under the waves, the record and preview
// lines over them, and the status and note on top.
void HistoryView::paint (juce::Graphics& g)
{
    const auto& theme = themeFor (editor.processor.theme.load());
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    g.fillAll (theme.background);
    const auto map = currentMapping();

    if (! selection.isEmpty())
    {
        const float x1 = map.msToX (selection.getStart());
        // At least one pixel wide, so a short selection stays visible when the view is zoomed far
        // out.
        drawSelectionBand (g, theme, x1, juce::jmax (x1 + 1.0f, map.msToX (selection.getEnd())), h);
    }

    drawLanes (g, map);
    drawClock (g, map);

    // The record line at the newest frame the recorder has written.
    if (! timeline->runs.empty() && timeline->runs.back().live)
    {
        // At the right edge (where a timeline that ends now puts it) it is kept in sight.
        const float xr = juce::jmin (map.msToX (runEndMs (timeline->runs.back())), w - 1.5f);
        drawRecordLine (g, theme, xr, h, editor.processor.paused.load());
    }

    if (preview != nullptr)
    {
        const float x = map.msToX (frameMs (preview->getRun(), preview->framePlaying()));
        g.setColour (withAlphaByte (theme.accent, 230));
        g.fillRect (juce::Rectangle<float> (x, 0.0f, 1.0f, h));
    }

    // How much of the overview is known while older files are still being read.
    const float progress = timeline->overviewProgress;
    if (progress < 1.0f)
    {
        g.setColour (withAlphaByte (theme.accent, 64));
        g.fillRect (juce::Rectangle<float> (0.0f, 0.0f, w, 2.0f));
        g.setColour (withAlphaByte (theme.accent, 204));
        g.fillRect (juce::Rectangle<float> (0.0f, 0.0f, w * juce::jlimit (0.0f, 1.0f, progress), 2.0f));
    }

    g.setColour (withAlphaByte (theme.waveform, 26));
    g.drawRect (juce::Rectangle<float> (0.0f, 0.0f, w, h), 1.0f);

    // Which strip this is, and what the loop's strip would say in the same corner.
    juce::String status = "HISTORY";
    // The percentage is cut, not rounded: 0.996 shows as 99%, so 100% is not announced while
    // reading goes on.
    if (progress < 1.0f)
        status << "  READING " << juce::String ((int) (progress * 100.0f)) << "%";
    if (editor.processor.paused.load())
        status << "  PAUSED";
    if (editor.processor.muteOutput.load())
        status << "  MUTE";
    drawCornerStatus (g, theme, status, w, h);

    juce::String note = message;
    // A note from a gesture takes precedence; the reason for an empty strip shows only when there
    // is none.
    if (note.isEmpty() && timeline->runs.empty())
        note = editor.processor.recorder.getFolder() == juce::File() ? "Background recording is off: no history"
                                                                     : "No recordings in the folder yet";
    if (note.isNotEmpty())
    {
        g.setColour (withAlphaByte (theme.waveform, 204));
        g.setFont (juce::Font (12.0f));
        g.drawText (note, getLocalBounds().reduced (8, 4).toFloat(), juce::Justification::centred, true);
    }
}

// Works in two passes: first the runs are gathered into a minimum and maximum per pixel column,
// then each lane is drawn from those columns. NaN marks a column with no known audio, which keeps
// gaps and unread parts apart from silence.
void HistoryView::drawLanes (juce::Graphics& g, const HistoryMapping& map)
{
    const auto& theme = themeFor (editor.processor.theme.load());
    const int width = getWidth();
    const bool stereo = editor.processor.visualMode.load() == 0;
    const float laneHeight = stereo ? (float) getHeight() * 0.5f : (float) getHeight();
    const float gainDb = editor.processor.displayGain.load();
    // Decibels to a factor: 20 dB gives 10. At -100 dB or below the wave is flat, and the cap
    // keeps a huge setting from producing infinite coordinates.
    const float gain = gainDb > -100.0f ? juce::jmin (std::pow (10.0f, gainDb * 0.05f), 1.0e6f) : 0.0f;

    for (auto* column : { &mins[0], &maxs[0], &mins[1], &maxs[1], &scratchMins, &scratchMaxs })
        column->assign ((size_t) juce::jmax (0, width), std::numeric_limits<float>::quiet_NaN());

    // Each run fills the columns it covers; a gap keeps its columns unknown and stays empty.
    for (const auto& run : timeline->runs)
    {
        if (! (run.sampleRate > 0.0))
            continue;
        // Rounded outwards so that partly covered columns count: a run from x 10.3 to 12.1 fills
        // columns 10, 11 and 12, with c1 at 13.
        const int c0 = juce::jmax (0, (int) std::floor (map.msToX (run.startMs)));
        const int c1 = juce::jmin (width, (int) std::ceil (map.msToX (runEndMs (run))));
        if (c1 <= c0)
            continue;
        // Not held to the run: rounding outwards can put the first frame below 0 or the end past
        // the last one. The range must match the columns exactly, or the wave would shift against
        // the clock.
        const auto frameAt = [&] (int x) { return (juce::int64) std::floor ((map.xToMs (x) - run.startMs) * run.sampleRate / 1000.0); };
        const juce::int64 first = frameAt (c0), end = frameAt (c1);
        if (end <= first)
            continue;
        for (int ch = 0; ch < 2; ++ch)
        {
            // The scratch columns are written from c0 on and read back over the same stretch, so
            // what an earlier run left elsewhere in them does no harm.
            overviewColumns (run, ch, first, end, c1 - c0, scratchMins.data() + c0, scratchMaxs.data() + c0);
            for (int x = c0; x < c1; ++x)
            {
                const float lo = scratchMins[(size_t) x], hi = scratchMaxs[(size_t) x];
                if (std::isnan (lo) || std::isnan (hi))
                    continue;
                // The mono view is one wave over both channels; every column includes the zero line.
                const int lane = stereo ? ch : 0;
                auto& laneMin = mins[lane][(size_t) x];
                auto& laneMax = maxs[lane][(size_t) x];
                laneMin = std::isnan (laneMin) ? juce::jmin (lo, 0.0f) : juce::jmin (laneMin, lo);
                laneMax = std::isnan (laneMax) ? juce::jmax (hi, 0.0f) : juce::jmax (laneMax, hi);
            }
        }
    }

    for (int lane = 0; lane < (stereo ? 2 : 1); ++lane)
    {
        const float laneTop = laneHeight * (float) lane;
        const float centre = laneTop + laneHeight * 0.5f;
        // A full-scale peak at gain 1 reaches 0.44 of the lane from its centre: 44 pixels in a
        // lane 100 high.
        const float scale = laneHeight * 0.44f * gain;
        const auto& tops = maxs[lane];
        const auto& bottoms = mins[lane];
        // One closed wave and its outlines per stretch of known columns; the centre line only
        // under audio, so a gap reads as a gap.
        for (int x = 0; x < width;)
        {
            // Testing the maximum is enough, because a column's minimum and maximum are set
            // together.
            if (std::isnan (tops[(size_t) x]))
            {
                ++x;
                continue;
            }
            int end = x;
            while (end < width && ! std::isnan (tops[(size_t) end]))
                ++end;
            g.setColour (withAlphaByte (theme.waveform, 31));
            g.fillRect (juce::Rectangle<float> ((float) x, centre, (float) (end - x), 1.0f));

            // Each needs a limit on one side only: known columns have a maximum of at least 0 and
            // a minimum of at most 0, so neither edge crosses the centre. The limit keeps a loud
            // wave out of the other lane.
            const auto upper = [&] (int i) { return juce::jmax (laneTop, centre - scale * tops[(size_t) i]); };
            const auto lower = [&] (int i) { return juce::jmin (laneTop + laneHeight, centre - scale * bottoms[(size_t) i]); };
            juce::Path fill, top, bottom;
            fill.startNewSubPath ((float) x, upper (x));
            top.startNewSubPath ((float) x, upper (x));
            bottom.startNewSubPath ((float) x, lower (x));
            // Each point sits at its column's right border, after a start at the left one, so a
            // stretch of a single column still has a width.
            for (int i = x; i < end; ++i)
            {
                fill.lineTo ((float) i + 1.0f, upper (i));
                top.lineTo ((float) i + 1.0f, upper (i));
                bottom.lineTo ((float) i + 1.0f, lower (i));
            }
            // Back along the lower edge, right to left. For columns 10 to 12 the points are at 13,
            // 11.5 and 10.5, and the line after the loop reaches 10.
            for (int i = end - 1; i >= x; --i)
                fill.lineTo ((float) i + (i == end - 1 ? 1.0f : 0.5f), lower (i));
            fill.lineTo ((float) x, lower (x));
            fill.closeSubPath();
            g.setColour (withAlphaByte (theme.waveform, 89));
            g.fillPath (fill);
            g.setColour (withAlphaByte (theme.waveform, 230));
            g.strokePath (top, juce::PathStrokeType (1.0f));
            g.strokePath (bottom, juce::PathStrokeType (1.0f));
            x = end;
        }
    }
}

void HistoryView::drawClock (juce::Graphics& g, const HistoryMapping& map)
{
    const auto& theme = themeFor (editor.processor.theme.load());
    const double step = tickStepMs (map, tickPixels);
    const auto h = (float) getHeight();
    // Ticks fall on whole steps of the local clock (a 10-minute step at 14:10, 14:20, ...).
    const double offsetMs = 1000.0 * juce::Time ((juce::int64) std::llround (map.startMs)).getUTCOffsetSeconds();
    // The offset is added before rounding up and taken off again after. At UTC+5:30 with a
    // one-hour step, ticks land on full local hours, which are half past in UTC.
    const double firstTick = std::ceil ((map.startMs + offsetMs) / step) * step - offsetMs;
    const char* format = step < 60000.0 ? "%H:%M:%S" : "%H:%M";
    const juce::Font font (10.0f);
    g.setFont (font);
    // Relies on a step above zero; with none the loop would not end.
    for (double t = firstTick; t <= map.startMs + map.spanMs; t += step)
    {
        const float x = map.msToX (t);
        g.setColour (withAlphaByte (theme.waveform, 77));
        g.fillRect (juce::Rectangle<float> (x, h - 5.0f, 1.0f, 4.0f));
        // A label the right edge would cut is left out; its tick says enough.
        const auto label = juce::Time ((juce::int64) std::llround (t)).formatted (format);
        const float labelWidth = font.getStringWidthFloat (label);
        if (x + 3.0f + labelWidth > (float) getWidth() - 2.0f)
            continue;
        g.setColour (withAlphaByte (theme.waveform, 153));
        g.drawText (label, juce::Rectangle<float> (x + 3.0f, h - 15.0f, labelWidth + 1.0f, 12.0f),
                    juce::Justification::bottomLeft, false);
    }
}

void HistoryView::mouseDown (const juce::MouseEvent& e)
{
    endClip(); // a press whose release never came
    gesture = Gesture::idle;
    // Both flags belong to one press: the first stops a second export, the second a second drag of
    // the same clip.
    clipExported = clipHandedOff = false;
    const float x = e.position.x;
    const auto map = currentMapping();
    // Zoom, menu, pause and preview are done at the press and leave the gesture idle, so later
    // drags do nothing for them. A selecting press goes on below the switch.
    switch (const auto action = pressActionFor (e.mods))
    {
        case PressAction::zoomIn:
        case PressAction::zoomOut:
            zoomAt (zoomFactorFor (action), x);
            return;
        case PressAction::menu:
            editor.showSettingsMenu();
            return;
        case PressAction::pause:
            editor.processor.paused.store (! editor.processor.paused.load());
            return;
        case PressAction::preview:
            startPreview (x);
            return;
        case PressAction::scroll:
            gesture = Gesture::scrolling;
            scrollStartX = x;
            scrollStartMs = map.startMs;
            return;
        case PressAction::select:
            break;
    }
    const double t = map.xToMs (x);
    // A press inside the selection only arms the export; without a long enough drag nothing is
    // written and the selection stays.
    if (! selection.isEmpty() && selection.contains (t))
    {
        gesture = Gesture::exportArmed;
        return;
    }
    gesture = Gesture::selecting;
    // The anchor is kept as a time, not a pixel, because the view may move with the clock during
    // the drag.
    anchorMs = t;
    selection = {};
}

void HistoryView::mouseDrag (const juce::MouseEvent& e)
{
    switch (gesture)
    {
        case Gesture::scrolling:
        {
            const auto map = currentMapping();
            if (getWidth() > 0)
            {
                // Fixes the span in use, since a stored 0 stands for the whole timeline and would
                // go on growing.
                viewSpanMs = map.spanMs;
                // Measured from the press, not the previous drag, so rounding does not add up. In
                // a view of 60000 ms over 1000 pixels, 100 pixels to the right start it 6000 ms
                // earlier.
                viewStartMs = scrollStartMs - (e.position.x - scrollStartX) * map.spanMs / getWidth();
                followingNow = false;
                const auto held = currentMapping();
                viewStartMs = held.startMs;
                // endMs() reads the clock again and may be slightly later than the mapping's end;
                // the millisecond of slack keeps such a view following.
                followingNow = held.startMs + held.spanMs >= endMs() - 1.0;
            }
            repaint();
            break;
        }
        case Gesture::selecting:
        {
            const double t = currentMapping().xToMs (e.position.x);
            selection = { juce::jmin (t, anchorMs), juce::jmax (t, anchorMs) };
            repaint();
            break;
        }
        case Gesture::exportArmed:
            // The clip was already started by this press; further drags only try again to hand it
            // off.
            if (clipExported)
            {
                handOffClip();
                break;
            }
            if (e.getDistanceFromDragStart() < exportDragPixels)
                break;
            clipExported = true;
            exportSelection();
            break;
        case Gesture::idle:
            break;
    }
}

void HistoryView::mouseUp (const juce::MouseEvent&)
{
    endClip();
    stopPreview();
    if (gesture == Gesture::selecting)
    {
        // Fewer frames than the loop's shortest selection is a click: it clears the selection.
        const auto part = partOf (selection);
        const auto* run = part ? &timeline->runs[(size_t) part->run] : nullptr;
        const double rate = run != nullptr ? run->sampleRate : 48000.0;
        // The length is compared in frames at the run's rate, or at 48000 Hz where nothing was
        // recorded: 10 ms is then 480 frames.
        if (selection.getLength() * rate / 1000.0 < shortestSelectionFrames)
            selection = {};
    }
    gesture = Gesture::idle;
    repaint();
}

void HistoryView::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    // A factor of 0 or less means the wheel movement is not a zoom.
    if (const double factor = wheelZoomFactor (e.mods, wheel); factor > 0.0)
        zoomAt (factor, e.position.x);
}

void HistoryView::zoomAt (double factor, float x)
{
    const int width = getWidth();
    if (width <= 0)
        return;
    const auto map = currentMapping();
    const double anchor = map.xToMs (x);
    const double newSpan = juce::jmax (shortestViewMs, map.spanMs * factor);
    viewSpanMs = newSpan;
    // Keeps the time under x in place. With 60000 ms over 1000 pixels, x at 250 and factor 0.5,
    // the anchor lies 15000 ms into the old view; the new start moves 7500 ms later, which puts
    // the anchor at 250 again.
    viewStartMs = anchor - x * newSpan / width;
    followingNow = false;
    // Held inside the timeline; a view that reaches now goes on following it.
    const auto held = currentMapping();
    viewSpanMs = held.spanMs;
    viewStartMs = held.startMs;
    followingNow = held.startMs + held.spanMs >= endMs() - 1.0;
    repaint();
}

void HistoryView::startPreview (float x)
{
    stopPreview();
    const double t = currentMapping().xToMs (x);
    // Inside the selection the preview stops at its end, otherwise at the newest frame of the run.
    const bool inside = ! selection.isEmpty() && selection.contains (t);
    // The largest double serves as an open end, which partOf() cuts to the frames the run has at
    // this moment.
    const auto part = partOf ({ t, inside ? selection.getEnd() : std::numeric_limits<double>::max() });
    // Only where something was recorded: a press in a gap plays nothing.
    if (! part)
        return;
    const auto& run = timeline->runs[(size_t) part->run];
    // partOf() also finds a run that begins after t, so a press in a gap is refused here. The
    // player's rate is checked because HistoryPreview needs a positive one.
    if (run.startMs > t || ! (editor.processor.streamedPreview.sampleRate() > 0.0))
        return;
    preview = std::make_unique<HistoryPreview> (editor.processor, run, part->first, part->end);
}

void HistoryView::stopPreview()
{
    preview.reset();
}

void HistoryView::exportSelection()
{
    const auto part = partOf (selection);
    if (! part)
    {
        say ("No clip: nothing was recorded there");
        return;
    }
    const auto& run = timeline->runs[(size_t) part->run];
    // A selection over a gap takes the first run it reaches into, and only that.
    if (selection.getStart() < run.startMs || selection.getEnd() > runEndMs (run))
        say ("The clip holds one recording: the selection crosses a gap");
    // Captures a copy of the run: the function is handed to the clip, while refresh() may replace
    // the timeline this reference points into.
    auto stampFor = [run] (juce::int64 first) {
        return clockClipStamp ((juce::int64) std::llround (run.clockMsAt (first)), run.sampleRate);
    };
    clip = ClipInProgress::start (std::make_unique<HistoryFrames> (run), { part->first, part->end },
                                  editor.processor.autoTrim.load(), editor.processor.recorder.bitDepth.load(),
                                  std::move (stampFor), true);
    if (clip == nullptr)
        say ("No clip: the clip folder cannot be written");
    // Also reached with no clip, which handOffClip() ignores.
    handOffClip();
}

void HistoryView::handOffClip()
{
    if (clip == nullptr || clipHandedOff)
        return;
    if (! clip->isDone() && ! dragBeforeClipIsComplete)
        return; // a later drag of this press hands it off
    if (clip->isDone() && ! clip->finish())
    {
        clip.reset();
        say ("No clip: a recording file is gone or changed");
        return;
    }
    // Set before the drag starts, so a mouse event arriving while clipDrag runs cannot hand the
    // clip off again.
    clipHandedOff = true;
    clipDrag (clip->file());
}

// Called on release, on a new press, on hiding and on destruction, so it accepts having no clip. A
// file already handed to a drag is kept, as its receiver may still be reading it.
void HistoryView::endClip()
{
    if (clip == nullptr)
        return;
    const bool complete = clip->finish();
    if (! complete)
        say ("No clip: a recording file is gone or changed");
    else if (! clipHandedOff)
        clip->file().deleteFile(); // released before the drag could have it
    clip.reset();
}
} // namespace quillon
