#include "editor/RecordingStatus.h"
#include "editor/Themes.h"
#include "plugin/QuillonProcessor.h"

namespace quillon
{
namespace
{
// Inset of the box from the parent's right edge (clear of the editor's 18-pixel resize corner)
// and bottom edge, and of the text inside the box.
constexpr int rightMargin = 22, bottomMargin = 3, padding = 3;
} // namespace

RecordingStatus::RecordingStatus (QuillonProcessor& owner) : processor (owner)
{
    setInterceptsMouseClicks (false, false); // the strip's gestures go on under the text
    setVisible (false);
}

juce::String RecordingStatus::textFor (DiskRecorder::Status status, bool noAudioInput)
{
    if (noAudioInput)
        return "No audio input";
    switch (status)
    {
        case DiskRecorder::Status::diskFull:
            return "Not recording: disk full";
        case DiskRecorder::Status::folderNotWritable:
            return "Not recording: folder cannot be written";
        case DiskRecorder::Status::off:
        case DiskRecorder::Status::recording:
            break;
    }
    return {};
}

void RecordingStatus::update()
{
    const auto now = textFor (processor.recorder.getStatus(), processor.noAudioInput.load());
    if (now == text)
        return;
    text = now;
    updateBounds();
    setVisible (text.isNotEmpty());
    repaint();
}

void RecordingStatus::updateBounds()
{
    auto* parent = getParentComponent();
    if (parent == nullptr || text.isEmpty())
        return;
    const int width = (int) std::ceil (juce::Font (fontHeight).getStringWidthFloat (text)) + 2 * padding;
    const int height = (int) fontHeight + 2 * padding;
    setBounds (juce::jmax (0, parent->getWidth() - rightMargin - width),
               juce::jmax (0, parent->getHeight() - bottomMargin - height), width, height);
}

void RecordingStatus::paint (juce::Graphics& g)
{
    // A backing of the strip's own background keeps the small text legible over the wave.
    const auto& theme = themeFor (processor.theme.load());
    g.setColour (theme.background.withAlpha ((juce::uint8) 204));
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 2.0f);
    g.setColour (theme.waveform.withAlpha ((juce::uint8) 230));
    g.setFont (fontHeight);
    g.drawText (text, getLocalBounds().reduced (padding, 0), juce::Justification::centredRight, true);
}
} // namespace quillon
