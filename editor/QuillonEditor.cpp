#include "editor/QuillonEditor.h"
#include "editor/HistoryView.h"

#include <cmath>

namespace quillon
{
QuillonEditor::QuillonEditor (QuillonProcessor& owner, const juce::URL& newsService)
    : juce::AudioProcessorEditor (owner), processor (owner), restoresSeen (owner.getRestoreCount())
{
    setOpaque (true); // the strip paints every pixel
    setResizable (false, true);
    setResizeLimits (minWidth, minHeight, maxWidth, maxHeight); // sizes the still empty editor to the minimum

    // Not yet on a display: the window opens on the main one unless its host places it elsewhere.
    if (const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
        room = display->userArea.withZeroOrigin();
    showStoredSize();
    sizingItself = false;

    updateOpenGL();
    updateTimerRate();

    // Under the corner resizer, the news and the status, which show over either strip; the keys
    // it switches on need the editor to take the keyboard focus when clicked.
    historyView = std::make_unique<quillon::HistoryView> (*this);
    addChildComponent (*historyView);
    historyView->toBack();
    historyView->setBounds (getLocalBounds());
    setWantsKeyboardFocus (true);

    if (! newsService.isEmpty())
    {
        newsDot = std::make_unique<quillon::NewsDot> (newsService);
        addChildComponent (*newsDot); // it shows itself once it has news
    }

    recordingStatus = std::make_unique<RecordingStatus> (processor);
    addChildComponent (*recordingStatus);
    recordingStatus->update();
}

QuillonEditor::~QuillonEditor()
{
    // The render thread paints this component: stop it before anything of the editor goes.
    openGLContext.detach();
    historyView.reset(); // its preview and clip end before the rest goes
}

void QuillonEditor::resized()
{
    // A size the editor gives itself is neither stored (the stored size stays for a larger
    // display) nor news for the host; one the user drags (or the host's window takes) is a change
    // of the saved state.
    if (! sizingItself)
        processor.changeSettings ([this] {
            processor.uiW.store (getWidth());
            processor.uiH.store (getHeight());
        });
    layoutChildren();
}

void QuillonEditor::layoutChildren()
{
    // The first resize comes from the constructor, before the children exist; without news there
    // is no indicator at all.
    if (newsDot != nullptr)
        newsDot->updateBounds();
    if (recordingStatus != nullptr)
        recordingStatus->updateBounds();
    if (historyView != nullptr)
        historyView->setBounds (getLocalBounds());
}

void QuillonEditor::timerCallback()
{
    // A restore sets the settings at once and the loop's length on the message thread; the window
    // takes on what it shows of them here.
    if (const auto restores = processor.getRestoreCount(); restores != restoresSeen)
    {
        restoresSeen = restores;
        applySettings();
    }
    if (previewing && ! juce::ModifierKeys::getCurrentModifiersRealtime().isAltDown())
    {
        previewing = false;
        processor.loop.stopPreview();
    }
    recordingStatus->update();
    // The history repaints itself; the loop's strip under it is not shown.
    if (! historyView->isShown())
        repaintChanges();
}

void QuillonEditor::updateTimerRate()
{
    const int framesPerSecond = juce::jlimit (1, 60, processor.fps.load());
    startTimer (1000 / framesPerSecond);
}

void QuillonEditor::updateOpenGL()
{
    // Attached means attached to this editor, shown or not: the context only counts as attached
    // once its native surface exists, which takes a visible window.
    const bool attached = openGLContext.getTargetComponent() != nullptr;
    const bool wanted = processor.openGL.load();
    if (wanted && ! attached)
        openGLContext.attachTo (*this);
    else if (! wanted && attached)
        openGLContext.detach();
}

juce::Rectangle<int> QuillonEditor::fittedSize (juce::Rectangle<int> stored, juce::Rectangle<int> room)
{
    if (room.isEmpty() || (stored.getWidth() <= room.getWidth() && stored.getHeight() <= room.getHeight()))
        return stored;
    const double scale = juce::jmin ((double) room.getWidth() / stored.getWidth(),
                                     (double) room.getHeight() / stored.getHeight());
    return { juce::jlimit (minWidth, maxWidth, (int) std::floor (stored.getWidth() * scale)),
             juce::jlimit (minHeight, maxHeight, (int) std::floor (stored.getHeight() * scale)) };
}

void QuillonEditor::fitWithin (juce::Rectangle<int> newRoom)
{
    room = newRoom.withZeroOrigin();
    showStoredSize();
}

void QuillonEditor::showStoredSize()
{
    // A damaged project can hold any size; the window never leaves the limits, and the settings
    // then hold the size so limited.
    const juce::Rectangle<int> stored (juce::jlimit (minWidth, maxWidth, processor.uiW.load()),
                                       juce::jlimit (minHeight, maxHeight, processor.uiH.load()));
    processor.uiW.store (stored.getWidth());
    processor.uiH.store (stored.getHeight());

    const auto shown = fittedSize (stored, room);
    const juce::ScopedValueSetter<bool> ownSize (sizingItself, true);
    setSize (shown.getWidth(), shown.getHeight());
}

void QuillonEditor::applySettings()
{
    showStoredSize();
    updateOpenGL();
    updateTimerRate();
    repaint();
}
void QuillonEditor::chooseRecordingFolder()
{
    // An empty pattern lets the framework accept every file; the flags make it a folder picker.
    // The new chooser replaces (and so destroys) the previous one.
    folderChooser = std::make_unique<juce::FileChooser> ("Recording path", processor.recorder.getFolder(), juce::String(), true);
    folderChooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories,
                                [open = juce::Component::SafePointer<QuillonEditor> (this)] (const juce::FileChooser& chooser) {
                                    const auto chosen = chooser.getResult();
                                    // Cancelled: an empty result, nothing changes.
                                    if (open != nullptr && chosen.getFullPathName().isNotEmpty())
                                        open->processor.changeSettings ([&] { open->processor.recorder.setFolder (chosen); });
                                });
}
} // namespace quillon
