#include "plugin/QuillonProcessor.h"
#include "editor/QuillonEditor.h"
#include "news/NewsService.h"
#include "platform/CoarseClock.h"
#include "platform/UserFolders.h"
#include "plugin/Settings.h"
#include "wav/ProductName.h"

#include <string_view>

namespace quillon
{
namespace
{
// Where the host's transport is playing, its timeline position in samples; -1 otherwise. The
// wrappers fill the position from what the host hands over with the block: nothing here waits.
juce::int64 playingTimelineSample (juce::AudioPlayHead* head) noexcept
{
    if (head == nullptr)
        return -1;
    const auto position = head->getPosition();
    if (! position.hasValue() || ! position->getIsPlaying())
        return -1;
    const auto samples = position->getTimeInSamples();
    return samples.hasValue() && *samples >= 0 ? *samples : -1;
}

// Adds the first `frames` frames of `kept` to the buffer (its first channel only, when mono).
void addKeptPreview (juce::AudioBuffer<float>& buffer, const juce::AudioBuffer<float>& kept, int frames) noexcept
{
    if (frames <= 0)
        return;
    const juce::ScopedNoDenormals noDenormals;
    for (int ch = 0; ch < juce::jmin (buffer.getNumChannels(), 2); ++ch)
        juce::FloatVectorOperations::add (buffer.getWritePointer (ch), kept.getReadPointer (ch), frames);
}
} // namespace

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

// The files and folders carry the name the build gives the product.
static_assert (std::string_view (JucePlugin_Name) == productName);

const juce::String QuillonProcessor::getName() const { return productName; }

void QuillonProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    // No block is processed meanwhile, so the audio thread's own buffer can be resized here.
    previewKept.setSize (2, juce::jmax (maximumExpectedSamplesPerBlock, minPreviewKeptFrames), false, false, true);
    streamedPreview.prepare (sampleRate, maximumExpectedSamplesPerBlock);

    // A NaN rate compares unequal, so it rebuilds too.
    if (! (sampleRate == loop.rate()) || loop.length() == 0)
        loop.rebuild (loopFramesFor (sampleRate, duration.load()), sampleRate);
    if (sampleRate > 0.0)
        recorder.setSampleRate (sampleRate);
}

void QuillonProcessor::releaseResources() {}

double QuillonProcessor::usableDuration (double seconds) noexcept
{
    if (! (seconds > 0.0))
        return quillon::settings::duration.byDefault;
    return juce::jmin (seconds, maxLoopSeconds);
}

int QuillonProcessor::loopFramesFor (double rate, double seconds) noexcept
{
    const double product = rate * usableDuration (seconds);
    if (! (product >= 1.0 && product < 2147483648.0))
        return 1;
    return juce::jmin ((int) product, maxLoopFrames);
}

void QuillonProcessor::setDuration (double requested)
{
    const double seconds = usableDuration (requested);
    if (seconds == duration.load())
        return;

    // The new storage is made (and zeroed) before the callback lock is taken, so the audio
    // keeps flowing while a long loop is allocated.
    auto fresh = quillon::CaptureLoop::Storage::allocate (loopFramesFor (loop.rate(), seconds));
    const juce::ScopedLock callback (getCallbackLock());
    duration.store (seconds);
    if (fresh.frames() == loopFramesFor (loop.rate(), seconds))
        loop.install (fresh, loop.rate());
    else
        // The allocation failed, or the host changed the rate meanwhile.
        loop.rebuild (loopFramesFor (loop.rate(), seconds), loop.rate());
}

void QuillonProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    // No denormal guard for the whole block: only the mono mix and the preview's add compute, and
    // they set it themselves; copies and comparisons cost the same either way.
    const int n = buffer.getNumSamples();
    const int c = buffer.getNumChannels();
    if (n == 0 || c == 0 || loop.length() == 0)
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
    quillon::CaptureLoop::PreviewStretch captured;
    if (keepPreview)
    {
        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::clear (previewKept.getWritePointer (ch), n);
        captured = loop.mixPreview (previewKept, n);
        addKeptPreview (buffer, previewKept, captured.frames);
    }
    else if (previewIsCaptured && loop.previewPosition() >= 0)
        captured = loop.mixPreview (buffer, n);
    // The files' preview is taken once and, like the loop's, heard once. Most blocks play neither
    // preview: that is asked here, without the calls.
    const int streamed = streamedPreview.isPlaying() ? streamedPreview.take (n) : 0;
    if (previewIsCaptured && streamed > 0)
        streamedPreview.addTo (buffer, streamed);

    if (! paused.load())
    {
        // The clock is read once a block, and coarsely: a precise reading costs more than the rest
        // of a short block's bookkeeping, and the coarse one's lag of a few milliseconds is far
        // inside the recorder's stall limit and the marks' tolerance.
        const auto now = quillon::platform::coarseClockMs();
        timelineMarks.note (loop.written(), n, loop.rate(), now, playingTimelineSample (getPlayHead()));
        loop.capture (buffer.getReadPointer (0), buffer.getReadPointer (c > 1 ? 1 : 0), n, inputMode.load(), recorder, now);
    }

    if (mute && ! buffer.hasBeenCleared())
        buffer.clear();

    if ((! previewIsCaptured || mute) && streamed > 0)
        streamedPreview.addTo (buffer, streamed);
    if (! previewIsCaptured && loop.previewPosition() >= 0)
        loop.mixPreview (buffer, n);
    else if (keepPreview)
        addKeptPreview (buffer, previewKept, captured.frames);
    else if (mute && captured.frames > 0)
        // A block longer than previewKept: what the capture has left of the stretch.
        loop.addPreviewFrames (buffer, captured.start, captured.frames);
}

double QuillonProcessor::getTailLengthSeconds() const { return 0.0; }
bool QuillonProcessor::acceptsMidi() const { return false; }
bool QuillonProcessor::producesMidi() const { return false; }

juce::AudioProcessorEditor* QuillonProcessor::createEditor()
{
    return new QuillonEditor (*this, juce::URL (newsServiceRoot));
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
