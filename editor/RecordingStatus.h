#pragma once

#include "recorder/DiskRecorder.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace quillon
{
class QuillonProcessor;

// One short line in the strip's bottom-right corner that says why audio is not being kept: a
// fault of the disk recorder or, in the standalone application, no audio input. Hidden while all
// is well and while background recording is off by choice. It only reads what the recorder and
// the application publish; the editor's timer asks it to look again.
class RecordingStatus : public juce::Component
{
public:
    explicit RecordingStatus (QuillonProcessor& owner);

    // Reads the status again; shows, hides, moves or repaints itself only when its text changed.
    void update();
    // Places the text's box in the parent's bottom-right corner, left of the resize corner.
    void updateBounds();
    void paint (juce::Graphics& g) override;

    const juce::String& getText() const noexcept { return text; }

    // What to say for a recorder status and the input's state; empty when nothing is wrong. A
    // missing input comes first: without it nothing reaches the recorder to fail.
    static juce::String textFor (DiskRecorder::Status status, bool noAudioInput);

    static constexpr float fontHeight = 10.0f;

private:
    QuillonProcessor& processor;
    juce::String text;
};
} // namespace quillon
