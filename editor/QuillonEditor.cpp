#include "editor/QuillonEditor.h"

QuillonEditor::QuillonEditor (QuillonProcessor& owner)
    : juce::AudioProcessorEditor (owner), processor (owner)
{
    // Setting the limits resizes the still empty editor to the minimum, and every resize stores
    // the size into the processor: the stored size has to be read before that happens.
    const int storedWidth = processor.uiW.load();
    const int storedHeight = processor.uiH.load();

    setOpaque (true); // the strip paints every pixel
    setResizable (false, true);
    setResizeLimits (minWidth, minHeight, maxWidth, maxHeight);

    setStoredSize (storedWidth, storedHeight);
    sizingItself = false;

    updateOpenGL();
    updateTimerRate();

    newsDot = std::make_unique<orvane::NewsDot>();
    addChildComponent (*newsDot); // it shows itself once it has news

    recordingStatus = std::make_unique<RecordingStatus> (processor);
    addChildComponent (*recordingStatus);
    recordingStatus->update();
}

QuillonEditor::~QuillonEditor()
{
    // The render thread paints this component: stop it before anything of the editor goes.
    openGLContext.detach();
}

void QuillonEditor::resized()
{
    const auto store = [this] {
        processor.uiW.store (getWidth());
        processor.uiH.store (getHeight());
    };
    // A size the editor gives itself is not news for the host; one the user drags (or the host's
    // window takes) is a change of the saved state.
    if (sizingItself)
        store();
    else
        processor.changeSettings (store);
    layoutChildren();
}

void QuillonEditor::layoutChildren()
{
    // The first resize comes from the constructor, before the children exist.
    if (newsDot != nullptr)
        newsDot->updateBounds();
    if (recordingStatus != nullptr)
        recordingStatus->updateBounds();
}

void QuillonEditor::timerCallback()
{
    if (previewing && ! juce::ModifierKeys::getCurrentModifiersRealtime().isAltDown())
    {
        previewing = false;
        processor.previewPosition.store (-1);
    }
    recordingStatus->update();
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

void QuillonEditor::setStoredSize (int width, int height)
{
    // A damaged project can hold any size; the window never leaves the limits.
    const juce::ScopedValueSetter<bool> ownSize (sizingItself, true);
    setSize (juce::jlimit (minWidth, maxWidth, width), juce::jlimit (minHeight, maxHeight, height));
}

void QuillonEditor::applySettings()
{
    setStoredSize (processor.uiW.load(), processor.uiH.load());
    updateOpenGL();
    updateTimerRate();
    repaint();
}
