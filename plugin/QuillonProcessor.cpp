#include "plugin/QuillonProcessor.h"
#include "editor/QuillonEditor.h"
#include "platform/UserFolders.h"
#include "plugin/Settings.h"

namespace quillon
{
QuillonProcessor::QuillonProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      history ([this] { return recorder.getFolder(); }, quillon::historyCacheFolder())
{
    messageThreadLink->processor = this;
    recorder.setFolder (quillon::settings::defaultRecordingFolder());
    recorder.setObserver (&history.observer());
}

QuillonProcessor::~QuillonProcessor()
{
    recorder.setObserver (nullptr);

    // Waits for a posted restore that is running right now; later ones find no processor.
    const juce::ScopedLock link (messageThreadLink->lock);
    messageThreadLink->processor = nullptr;
}

const juce::String QuillonProcessor::getName() const { return "Quillon"; }

void QuillonProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    // No block is processed meanwhile, so the audio thread's own buffer can be resized here.
    previewKept.setSize (2, juce::jmax (maximumExpectedSamplesPerBlock, minPreviewKeptFrames), false, false, true);
    streamedPreview.prepare (sampleRate, maximumExpectedSamplesPerBlock);

    // A NaN rate compares unequal, so it rebuilds too.
    if (! (sampleRate == loopSampleRate.load()) || loop.getNumSamples() == 0)
    {
        loopSampleRate.store (sampleRate);
        rebuildLoop();
    }
    if (sampleRate > 0.0)
        recorder.setSampleRate (sampleRate);
}

void QuillonProcessor::releaseResources() {}

void QuillonProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    // No denormal guard for the whole block: only the mono mix and the preview's add compute, and
    // they set it themselves; copies and comparisons cost the same either way.
    const int n = buffer.getNumSamples();
    const int c = buffer.getNumChannels();
    if (n == 0 || c == 0 || loop.getNumSamples() == 0)
        return;

    // A host's offline render (an export, freeze or bounce, faster than real time) passes through
    // untouched: neither the loop nor the recording takes it, so both keep what was heard live.
    // The framework's wrappers set the flag from the host's processing mode before every block.
    if (isNonRealtime())
        return;

    const bool previewIsCaptured = capturePlayback.load();
    const bool mute = muteOutput.load();
    // Captured and the only thing heard: the stretch is read once, before the capture can
    // overwrite it, and the silenced output gets the same frames, heard once and in time.
    const bool keepPreview = previewIsCaptured && mute && n <= previewKept.getNumSamples();
    PreviewStretch captured;
    if (keepPreview)
    {
        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::clear (previewKept.getWritePointer (ch), n);
        captured = mixPreview (previewKept, n);
        addKeptPreview (buffer, captured.frames);
    }
    else if (previewIsCaptured)
        captured = mixPreview (buffer, n);
    // The files' preview is taken once and, like the loop's, heard once.
    const int streamed = streamedPreview.take (n);
    if (previewIsCaptured)
        streamedPreview.addTo (buffer, streamed);

    if (! paused.load())
        captureBlock (buffer.getReadPointer (0), buffer.getReadPointer (c > 1 ? 1 : 0), n);

    if (mute && ! buffer.hasBeenCleared())
        buffer.clear();

    if (! previewIsCaptured || mute)
        streamedPreview.addTo (buffer, streamed);
    if (! previewIsCaptured)
        mixPreview (buffer, n);
    else if (keepPreview)
        addKeptPreview (buffer, captured.frames);
    else if (mute && captured.frames > 0)
        // A block longer than previewKept: what the capture has left of the stretch.
        addPreviewFrames (buffer, captured.start, captured.frames);
}

double QuillonProcessor::getTailLengthSeconds() const { return 0.0; }
bool QuillonProcessor::acceptsMidi() const { return false; }
bool QuillonProcessor::producesMidi() const { return false; }

juce::AudioProcessorEditor* QuillonProcessor::createEditor()
{
    return new QuillonEditor (*this);
}

bool QuillonProcessor::hasEditor() const { return true; }
int QuillonProcessor::getNumPrograms() { return 1; }
int QuillonProcessor::getCurrentProgram() { return 0; }
void QuillonProcessor::setCurrentProgram (int) {}
// The framework's VST3 wrapper lists the one program to hosts as a "Factory Presets" program list,
// where an empty name shows as a blank entry and fails validators.
const juce::String QuillonProcessor::getProgramName (int) { return "Default"; }
void QuillonProcessor::changeProgramName (int, const juce::String&) {}

bool QuillonProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto output = layouts.getMainOutputChannelSet();
    if (output != juce::AudioChannelSet::stereo() && output != juce::AudioChannelSet::mono())
        return false;
    return layouts.getMainInputChannelSet() == output;
}
} // namespace quillon
