// The plainest plug-in the framework makes: one fixed gain, no editor, no state. The load test
// measures what Quillon costs beside it, so the framework's own share shows.
#include <juce_audio_processors/juce_audio_processors.h>

namespace
{
// Halves a stereo signal in place and answers the framework's other questions with fixed values.
// It holds no state of its own, so preparing, releasing, saving and restoring have nothing to do.
class PlainGain final : public juce::AudioProcessor
{
public:
    PlainGain()
        : juce::AudioProcessor (BusesProperties()
                                    .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                    .withOutput ("Output", juce::AudioChannelSet::stereo(), true))
    {
    }

    const juce::String getName() const override { return "Plain Gain"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    using AudioProcessor::processBlock;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) override
    {
        // Scales every channel in the buffer, about 6 dB down: a sample of 0.8 leaves as 0.4.
        buffer.applyGain (0.5f);
    }
    // Each output sample depends only on its own input, so nothing rings on after the input ends.
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    // Has to agree with hasEditor, which tells the host not to expect one.
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return "Default"; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}
};
} // namespace

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    // The framework's plug-in wrapper calls this for each instance and owns the object returned.
    return new PlainGain();
}
