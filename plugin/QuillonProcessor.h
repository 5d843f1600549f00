#pragma once

#include "history/RecordingHistory.h"
#include "plugin/CaptureLoop.h"
#include "plugin/Settings.h"
#include "plugin/StreamedPreview.h"
#include "plugin/TimelineMarks.h"
#include "recorder/DiskRecorder.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace quillon
{
// The audio processor of one Quillon instance: passes audio through, keeps the last `duration`
// seconds in its capture loop, feeds the disk recorder and mixes the loop's preview. Every setting
// is a public atomic that the editor reads and writes directly.
class QuillonProcessor : public juce::AudioProcessor
{
public:
    QuillonProcessor();
    ~QuillonProcessor() override;

    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    using AudioProcessor::processBlock;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    // Message thread. Rebuilds the loop (discarding its content) unless the duration, as
    // usableDuration makes it, is unchanged; that is the duration kept and saved.
    void setDuration (double seconds);

    // Message thread. Runs `change` (a user's change of settings: a menu choice, a resize, a zoom)
    // and, when the state it leaves differs from the one before, tells the host, which then marks
    // its project as modified. Never from the audio thread: the wrappers call into the host.
    void changeSettings (const std::function<void()>& change);

    // Message thread. How many state restores have been applied in full (the loop's length
    // included): an open editor looks at it on its refresh timer and takes on the restored size,
    // OpenGL and frame rate when it moved.
    juce::uint32 getRestoreCount() const noexcept { return restoreCount.load(); }

    DiskRecorder recorder;
    // The recording folder as a timeline, fed by the recorder as it writes. Declared after the
    // recorder (it asks it for the folder until it is gone); the destructor unhooks it first.
    quillon::RecordingHistory history;
    // The capture loop and its preview; other threads reach its storage through LoopAccess.h.
    quillon::CaptureLoop loop;
    // Set by the standalone application while its audio device has no open input; a plug-in's
    // input is the host's, so there it stays false. Message thread; the editor shows it.
    std::atomic<bool> noAudioInput { false };

    std::atomic<bool> paused { false };
    std::atomic<bool> muteOutput { quillon::settings::muteOutput.byDefault };
    std::atomic<bool> capturePlayback { quillon::settings::capturePlayback.byDefault };
    std::atomic<bool> autoTrim { quillon::settings::autoTrim.byDefault };
    std::atomic<int> inputMode { quillon::settings::inputMode.byDefault };
    std::atomic<double> viewSeconds { quillon::settings::viewSeconds.byDefault };
    std::atomic<int> uiW { quillon::settings::uiW.byDefault };
    std::atomic<int> uiH { quillon::settings::uiH.byDefault };
    std::atomic<int> fps { quillon::settings::fps.byDefault };
    std::atomic<bool> openGL { quillon::settings::openGL.byDefault };
    std::atomic<int> theme { quillon::settings::theme.byDefault };
    std::atomic<int> visualMode { quillon::settings::visualMode.byDefault };
    std::atomic<float> displayGain { quillon::settings::displayGain.byDefault };

    // When each captured frame was heard, by the clock and on the host's timeline (clip stamps).
    quillon::TimelineMarks timelineMarks;

    // The loop's length in seconds: what setDuration last applied, the value kept and saved.
    std::atomic<double> duration { quillon::settings::duration.byDefault };
    // The preview of the recording folder's files, mixed where the loop's preview is.
    quillon::StreamedPreview streamedPreview;

private:
    // The longest loop: 15 minutes (the longest duration offered), and never more frames than
    // 15 minutes at 384 kHz. A restored duration or host rate that asks for more is bounded to
    // it, so a damaged project cannot make the host allocate without end, and the frame count
    // stays far below 2^31 at every supported rate.
    static constexpr double maxLoopSeconds = quillon::settings::longestDuration;
    static constexpr int maxLoopFrames = (int) maxLoopSeconds * 384000;

    // The loop length in seconds that a requested duration gives: one beyond maxLoopSeconds
    // (infinity too) is maxLoopSeconds, one that is not a positive number (0, negative, NaN) is
    // the default. Only a damaged project or another program's blob asks for such a duration.
    static double usableDuration (double seconds) noexcept;

    // Loop length for a rate and a duration: truncated toward zero, at least one frame, one frame
    // for a product that is not a number or outside the 32-bit range (only a rate of 0 or less, a
    // NaN rate or one far beyond any sound card gives one), and never more than maxLoopFrames.
    static int loopFramesFor (double rate, double seconds) noexcept;

    // What a state restore posts to the message thread reaches the processor only through this.
    // The destructor clears `processor` under `lock` before any member is torn down, and the posted
    // call uses the processor only while it holds the lock, so the call never runs on a destroyed
    // processor, whichever thread destroys it.
    struct MessageThreadLink
    {
        juce::CriticalSection lock;
        QuillonProcessor* processor = nullptr;
    };
    std::shared_ptr<MessageThreadLink> messageThreadLink { std::make_shared<MessageThreadLink>() };

    // Restores whose duration the message thread has not applied yet, and the duration of the
    // latest one: a blob saved meanwhile carries the duration the loop is about to get.
    std::atomic<int> pendingRestores { 0 };
    std::atomic<double> restoredDuration { quillon::settings::duration.byDefault };
    std::atomic<juce::uint32> restoreCount { 0 };

    // With the preview both captured and the only thing heard, the stretch it plays is read once
    // into this before the capture, which may overwrite that stretch (a preview at the oldest
    // frames), and added again to the silenced output. Audio thread only; sized in prepareToPlay.
    juce::AudioBuffer<float> previewKept;
    // previewKept holds at least this many frames, for hosts that send more than they announced.
    static constexpr int minPreviewKeptFrames = 8192;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuillonProcessor)
};
} // namespace quillon
