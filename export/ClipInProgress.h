#pragma once

#include "export/FrameSource.h"
#include "plugin/LoopAccess.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

namespace quillon
{
class QuillonProcessor;

// One clip export: what the loop holds under a selection (or other frames of a FrameSource, such
// as the recording history's), trimmed of silence when the processor's autoTrim is on, written in
// the recorder's bit depth to a new clip file. Long clips are written
// on a thread of their own, so the message thread goes on while a minutes-long clip is written.
// The clip is written under a hidden name beside its file and takes the file's name only when it
// is complete: nothing ever finds a part of a clip under that name.
class ClipInProgress
{
public:
    // Message thread. Takes the range the selection stands for now and names the file; writes the
    // clip at once when it is short or `inBackground` is false. Nothing when the loop holds none
    // of the selection or there is no clip folder.
    static std::unique_ptr<ClipInProgress> start (QuillonProcessor& processor, int selectionStart, int selectionEnd,
                                                  bool inBackground);
    // The stamp (ClipStamp.h) of a clip whose first frame is the source's frame given; called on
    // the writing thread, once the trim has found that frame.
    using StampFor = std::function<juce::StringPairArray (juce::int64 firstFrame)>;
    // The same for the frames `frames` of any source, with the trim, bit depth and stamp given.
    static std::unique_ptr<ClipInProgress> start (std::unique_ptr<FrameSource> source, AbsoluteRange frames, bool trim,
                                                  int bitDepth, StampFor stampFor, bool inBackground);

    // Waits for the writing thread.
    ~ClipInProgress();

    ClipInProgress (const ClipInProgress&) = delete;
    ClipInProgress& operator= (const ClipInProgress&) = delete;

    // The name the complete clip will have.
    const juce::File& file() const noexcept { return clip; }

    // The writing has ended, complete or failed.
    bool isDone() const noexcept { return done.load(); }

    // Waits until the writing has ended; true when `file` holds the complete clip. Every failure
    // (the loop rebuilt or overrun while it was read, a full disk) leaves no file behind.
    bool finish();

    // Clips of up to this many frames are written at once: a few milliseconds.
    static constexpr juce::int64 writtenAtOnceFrames = 1 << 20;

private:
    ClipInProgress (std::unique_ptr<FrameSource> source, AbsoluteRange frames, bool trim, int bitDepth, StampFor stampFor,
                    juce::File clip);
    void write();

    std::unique_ptr<FrameSource> source;
    AbsoluteRange frames;
    const bool trim;
    const int bitDepth;
    const StampFor stampFor;
    const juce::File clip, hidden;
    bool complete = false;
    std::atomic<bool> done { false };
    std::thread writer;
};
} // namespace quillon
