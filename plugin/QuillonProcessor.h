#pragma once

#include "history/RecordingHistory.h"
#include "plugin/Settings.h"
#include "plugin/StreamedPreview.h"
#include "recorder/DiskRecorder.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace quillon
{
class LoopAccess;

// The audio processor of one Quillon instance: passes audio through, keeps the last `duration`
// seconds in the capture loop with its peak overview, feeds the disk recorder and mixes the
// preview. Every setting is a public atomic that the editor reads and writes directly.
//
// Where the members are defined (plugin/):
//   QuillonProcessor.cpp  construction; the host interface: prepareToPlay, processBlock, buses,
//                         programs, createEditor and the other fixed answers
//   CaptureLoop.cpp       the capture loop: allocateLoop, installLoop, rebuildLoop, setDuration,
//                         usableDuration, captureBlock, captureRun, flushPeakBlock, copyRegion, copyHeldRegion
//   Preview.cpp           the preview: mixPreview, addPreviewFrames, addKeptPreview
//   StateHooks.cpp        the settings' state: getStateInformation, setStateInformation,
//                         changeSettings
//   PluginEntry.cpp       createPluginFilter, the framework's factory of instances
// Readers of the loop outside the audio thread go through LoopAccess.h.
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

    // The loop length in seconds that a requested duration gives: one beyond maxLoopSeconds
    // (infinity too) is maxLoopSeconds, one that is not a positive number (0, negative, NaN) is
    // the default. Only a damaged project or another program's blob asks for such a duration.
    static double usableDuration (double seconds) noexcept;

    // Message thread. Runs `change` (a user's change of settings: a menu choice, a resize, a zoom)
    // and, when the state it leaves differs from the one before, tells the host, which then marks
    // its project as modified. Never from the audio thread: the wrappers call into the host.
    void changeSettings (const std::function<void()>& change);

    // Any thread but the audio thread. Copies the absolute frames [start, end), clamped to what the
    // loop still holds, into dest (2 channels). False, with dest untouched, when nothing of it is
    // held. One LoopAccess (see LoopAccess.h) does the same inside a longer read.
    bool copyRegion (juce::int64 start, juce::int64 end, juce::AudioBuffer<float>& dest);

    DiskRecorder recorder;
    // The recording folder as a timeline, fed by the recorder as it writes. Declared after the
    // recorder (it asks it for the folder until it is gone); the destructor unhooks it first.
    quillon::RecordingHistory history;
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

    // Capture loop and peak overview. Written by the audio thread only (and replaced by a rebuild).
    // Other threads reach them only through quillon::LoopAccess (LoopAccess.h), which holds
    // loopStorageLock, and read frames with loadFrame/loadFrames and peaks with loadRelaxed (see
    // CaptureStorage.h), because the audio thread goes on writing them meanwhile. Readers never
    // consult the buffer's clear flag (nor call what does, such as copyFrom with the loop as
    // source): the capture writes it without synchronisation.
    juce::AudioBuffer<float> loop;
    std::vector<float> peaks;
    // One quillon::RightChannel per peak block: where the right samples are (see CaptureStorage.h).
    // Read the right channel with loadRightFrames or rightSource, never from loop channel 1 alone.
    std::vector<std::uint8_t> rightLayout;
    int numPeakBlocks = 0;
    int currentPeakBlock = 0;
    int writeIndex = 0; // writePosition modulo the loop length; audio thread (and a rebuild) only
    bool peakBlockAllSame = true; // every frame of the current block's pass so far had right == left
    float blockMinL = 0.0f, blockMaxL = 0.0f, blockMinR = 0.0f, blockMaxR = 0.0f;

    std::atomic<juce::int64> writePosition { 0 };
    std::atomic<double> loopSampleRate { 44100.0 };
    std::atomic<double> duration { quillon::settings::duration.byDefault };
    std::atomic<juce::int64> previewPosition { -1 };
    std::atomic<juce::int64> previewEnd { 0 };
    // The preview of the recording folder's files, mixed where the loop's preview is.
    quillon::StreamedPreview streamedPreview;

    // Excludes a rebuild (installLoop: new `loop` and `peaks`, numPeakBlocks, loopBuild, and the
    // write and preview positions reset) from every reader outside the audio thread, so the storage
    // a reader looks at is never freed under it and what it reads of the loop's shape belongs to one
    // build. It does not exclude the audio thread's writes to frames, peaks and the write position:
    // the audio thread never takes it, which is safe because a rebuild never overlaps processBlock
    // (prepareToPlay runs while no block is processed, setDuration holds the callback lock).
    juce::CriticalSection loopStorageLock;

    // The longest loop: 15 minutes (the longest duration offered), and never more frames than
    // 15 minutes at 384 kHz. A restored duration or host rate that asks for more is bounded to
    // it, so a damaged project cannot make the host allocate without end, and the frame count
    // stays far below 2^31 at every supported rate.
    static constexpr double maxLoopSeconds = quillon::settings::longestDuration;
    static constexpr int maxLoopFrames = (int) maxLoopSeconds * 384000;

    // Frames per entry of the peak overview.
    static constexpr int peakBlockFrames = 256;

    // Counts the rebuilds of the loop, so a reader that spans several lock sections can tell
    // whether it still looks at the loop it started with. Read and written under loopStorageLock.
    juce::uint32 loopBuild = 0;

private:
    friend class quillon::LoopAccess;

    // Copies like copyRegion; loopStorageLock must be held.
    bool copyHeldRegion (juce::int64 start, juce::int64 end, juce::AudioBuffer<float>& dest) const;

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

    // Loop frames and peaks, made before they are swapped in under the storage lock.
    struct LoopStorage
    {
        juce::AudioBuffer<float> frames;
        std::vector<float> peaks;
        std::vector<std::uint8_t> rightLayout;
    };
    static LoopStorage allocateLoop (int frames); // empty when the memory cannot be had
    void installLoop (LoopStorage& fresh);        // the old storage is handed back in `fresh`
    void rebuildLoop();
    void captureBlock (const float* left, const float* right, int numSamples) noexcept;
    // Stores frames from writeIndex on and moves it on, keeping the peak accumulators; never past
    // the loop end more than once (numSamples is at most the loop length).
    void captureRun (const float* left, const float* right, int numSamples, int mode) noexcept;
    void flushPeakBlock() noexcept;
    // Makes loop channel 1 hold the right samples of a peak block kept once, in channel 0.
    void storeRightOfBlock (int block) noexcept;
    // The stretch of the loop that one preview run added: its first absolute frame and length.
    struct PreviewStretch
    {
        juce::int64 start = -1;
        int frames = 0;
    };
    // Adds the next stretch of the preview to the first numFrames frames of the buffer and moves
    // the preview on.
    PreviewStretch mixPreview (juce::AudioBuffer<float>& buffer, int numFrames) noexcept;
    // Adds the first `frames` frames of previewKept to the buffer (loop channel 0 only, when mono).
    void addKeptPreview (juce::AudioBuffer<float>& buffer, int frames) const noexcept;
    // Adds up to maxFrames loop frames from absolute position `from` to the start of the buffer,
    // stopping at the preview's end, at the write head or at the oldest frame still held; returns
    // how many it added.
    int addPreviewFrames (juce::AudioBuffer<float>& buffer, juce::int64 from, int maxFrames) const noexcept;

    // With the preview both captured and the only thing heard, the stretch it plays is read once
    // into this before the capture, which may overwrite that stretch (a preview at the oldest
    // frames), and added again to the silenced output. Audio thread only; sized in prepareToPlay.
    juce::AudioBuffer<float> previewKept;
    // previewKept holds at least this many frames, for hosts that send more than they announced.
    static constexpr int minPreviewKeptFrames = 8192;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuillonProcessor)
};
} // namespace quillon
