// Everything the mouse does on the strip: selecting, dragging the selection out as a clip,
// pausing, the Alt preview, zooming and scrolling. The first matching modifier or button of a
// press decides what the press does.
#include "editor/PressRules.h"
#include "editor/QuillonEditor.h"
#include "editor/SettingsMenu.h"
#include "plugin/LoopAccess.h"

namespace quillon
{

void QuillonEditor::mouseDown (const juce::MouseEvent& e)
{
    endClip(); // a press whose release never came
    press = {};

    const float x = e.position.x;
    switch (const auto action = pressActionFor (e.mods))
    {
        case PressAction::zoomIn:
        case PressAction::zoomOut:
            zoomAt (zoomFactorFor (action), x);
            return;
        case PressAction::menu:
            showSettingsMenu();
            return;
        case PressAction::pause:
            processor.paused.store (! processor.paused.load());
            return;
        case PressAction::preview:
            startPreview (x);
            return;
        case PressAction::scroll:
            press.mode = GestureMode::scrolling;
            press.scrollStartX = x;
            press.scrollStartView = viewStart;
            return;
        case PressAction::select:
            break;
    }

    const int index = currentMapping().xToSample (x);
    if (selectionStart >= 0 && selectionStart <= index && index < selectionEnd)
    {
        press.mode = GestureMode::exportArmed; // the selection stays until the drag decides
        return;
    }
    press.mode = GestureMode::selecting;
    press.selectionAnchor = index;
    selectionStart = selectionEnd = -1;
}

void QuillonEditor::mouseDrag (const juce::MouseEvent& e)
{
    switch (press.mode)
    {
        case GestureMode::scrolling:
        {
            // The content follows the pointer.
            const int width = getWidth();
            if (width > 0)
            {
                const auto map = currentMapping();
                viewStart = map.clampStart (press.scrollStartView - (e.position.x - press.scrollStartX) * map.span / width);
            }
            repaint();
            break;
        }
        case GestureMode::selecting:
        {
            const int index = currentMapping().xToSample (e.position.x);
            selectionStart = juce::jmin (index, press.selectionAnchor);
            selectionEnd = juce::jmax (index, press.selectionAnchor);
            repaint();
            break;
        }
        case GestureMode::exportArmed:
            // One clip per press: the system's drag takes over the pointer once it has the clip.
            if (press.clipExported)
            {
                handOffClip();
                break;
            }
            if (e.getDistanceFromDragStart() < exportDragPixels)
                break;
            press.clipExported = true;
            exportSelection();
            break;
        case GestureMode::idle:
            break;
    }
}

void QuillonEditor::mouseUp (const juce::MouseEvent&)
{
    endClip();
    if (previewing)
    {
        previewing = false;
        processor.loop.stopPreview();
    }
    if (press.mode == GestureMode::selecting && selectionEnd - selectionStart < shortestSelectionFrames)
        selectionStart = selectionEnd = -1;
    press.mode = GestureMode::idle;
    repaint();
}

void QuillonEditor::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    // Without Ctrl the wheel does nothing, and it is not handed on to a parent either.
    if (const double factor = wheelZoomFactor (e.mods, wheel); factor > 0.0)
        zoomAt (factor, e.position.x);
}

void QuillonEditor::zoomAt (double factor, float x)
{
    const int width = getWidth();
    // The loop length and rate belong to one build of the loop.
    const auto loop = quillon::snapshotOf (processor.loop);
    const int length = loop.length;
    const double rate = loop.rate;
    if (length <= 0 || width <= 0 || ! (rate > 0.0))
        return;

    const double span = mappingFor (loop).span;
    const double anchor = x * span / width + viewStart; // the loop position under the pointer
    const double shortest = rate * shortestViewSeconds;
    const double newSpan = span * factor < shortest ? shortest : juce::jmin (span * factor, (double) length);

    const double seconds = newSpan >= length ? 0.0 : newSpan / rate; // 0: the whole loop
    processor.changeSettings ([&] { processor.viewSeconds.store (seconds); });
    viewStart = mappingFor (loop).clampStart (anchor - x * newSpan / width); // with the new span
    repaint();
}

void QuillonEditor::showWholeLoop()
{
    processor.viewSeconds.store (0.0);
    viewStart = 0.0;
    selectionStart = selectionEnd = -1;
    repaint();
}

void QuillonEditor::showSettingsMenu()
{
    // A press reaches only a window on screen; an editor that is not showing has nowhere to open
    // the menu.
    if (! isShowing())
        return;
    // At the pointer; the framework runs a picked entry's action after the menu has closed, and
    // none at all once this editor is gone.
    buildSettingsMenu (*this).showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this).withMousePosition().withDeletionCheck (*this));
}

void QuillonEditor::startPreview (float x)
{
    // The position belongs to the same loop as the length; a rebuild since ends the preview.
    const auto loop = quillon::snapshotOf (processor.loop);
    if (loop.length <= 0)
        return;

    const int index = mappingFor (loop).xToSample (x);
    const juce::int64 written = loop.written;
    const juce::int64 start = loop.absolutePositionOf (index);

    // Inside the selection the preview stops at its end. A selection that the record line stands
    // in is cut at the line, as its export is: from left of the line the preview runs up to the
    // newest audio, since the selection's end there holds audio of the previous pass.
    const bool insideSelection = selectionStart >= 0 && selectionStart <= index && index < selectionEnd;
    const juce::int64 end = insideSelection ? loop.rangeForSelection (index, selectionEnd).end : written;

    // Only audio the loop still holds: before the loop has filled once, the part right of the
    // record line holds none.
    if (start < loop.oldest() || end <= start)
        return;

    if (processor.loop.startPreview (loop.build, start, end))
        previewing = true;
}

void QuillonEditor::exportSelection()
{
    clipInProgress = quillon::ClipInProgress::start (processor, selectionStart, selectionEnd, true);
    handOffClip();
}

void QuillonEditor::handOffClip()
{
    if (clipInProgress == nullptr || press.clipHandedOff)
        return;
    if (! clipInProgress->isDone() && ! dragBeforeClipIsComplete)
        return; // a later drag of this press hands it off
    if (clipInProgress->isDone() && ! clipInProgress->finish())
    {
        clipInProgress.reset(); // failed: no file, no drag
        return;
    }
    press.clipHandedOff = true;
    clipDrag (clipInProgress->file());
}

void QuillonEditor::endClip()
{
    if (clipInProgress == nullptr)
        return;
    // Where the drag already has the file's name, the drop target asks for it only after this.
    const bool complete = clipInProgress->finish();
    if (complete && ! press.clipHandedOff)
        clipInProgress->file().deleteFile(); // released before the drag could have it
    clipInProgress.reset();
}
} // namespace quillon
