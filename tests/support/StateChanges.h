#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

namespace quillon::test
{
// Counts what the framework's wrappers are told when the plug-in's state changes outside a
// restore: the VST3 one marks the component dirty, the LV2 one sends the state-changed event.
struct StateChanges final : juce::AudioProcessorListener
{
    explicit StateChanges (juce::AudioProcessor& p) : processor (p) { processor.addListener (this); }
    ~StateChanges() override { processor.removeListener (this); }
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
    {
        if (details.nonParameterStateChanged)
            ++count;
    }
    juce::AudioProcessor& processor;
    // A plug-in in another module may report from its own message thread.
    std::atomic<int> count { 0 };
};
} // namespace quillon::test
