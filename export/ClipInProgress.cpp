/*
 * Turns a stretch of frames into a clip file, on the calling thread or on one of its own. One
 * start() reads the range and settings from the processor and hands them to the other, which
 * creates the job; write() then trims, stamps, writes and renames. The result is a plain bool, so
 * finish() joins the thread before reading it.
 */
#include "export/ClipInProgress.h"

#include "export/ClipStamp.h"
#include "export/ClipWriter.h"
#include "export/SilenceTrim.h"
#include "plugin/LoopReader.h"
#include "plugin/QuillonProcessor.h"
#include "wav/ClipFolder.h"

#include <system_error>

namespace quillon
{
// `hidden` is built from `clip`, so `clip` must stay declared before it: a.wav is written as
// .a.wav.part.
ClipInProgress::ClipInProgress (std::unique_ptr<FrameSource> from, AbsoluteRange range, bool trimmed, int bits,
                                StampFor stamper, juce::File file)
    : source (std::move (from)), frames (range), trim (trimmed), bitDepth (bits), stampFor (std::move (stamper)), clip (std::move (file)), hidden (clip.getSiblingFile ("." + clip.getFileName() + ".part"))
{
}

std::unique_ptr<ClipInProgress> ClipInProgress::start (QuillonProcessor& processor, int selectionStart,
                                                       int selectionEnd, bool inBackground)
{
    // The range belongs to the loop the reader saw; a rebuild after it makes the reads fail.
    auto reader = std::make_unique<LoopReader> (processor.loop);
    const auto& loop = reader->snapshot();
    const auto range = loop.heldPart (loop.rangeForSelection (selectionStart, selectionEnd));
    const auto& marks = processor.timelineMarks;
    const LoopReader& frames = *reader;
    // `frames` refers to the reader itself, which stays at its address when its unique_ptr moves
    // into the job; `marks` belongs to the processor, which must outlive the writing.
    auto stamper = [&marks, &frames] (juce::int64 first) { return clipStamp (marks, first, frames.writePosition(), frames.sampleRate()); };
    return start (std::move (reader), range, processor.autoTrim.load(), processor.recorder.bitDepth.load(),
                  std::move (stamper), inBackground);
}

std::unique_ptr<ClipInProgress> ClipInProgress::start (std::unique_ptr<FrameSource> source, AbsoluteRange range,
                                                       bool trim, int bitDepth, StampFor stampFor, bool inBackground)
{
    if (range.end <= range.start)
        return nullptr;
    auto file = newClipFile();
    if (file == juce::File())
        return nullptr;

    std::unique_ptr<ClipInProgress> job (new ClipInProgress (std::move (source), range, trim, bitDepth, std::move (stampFor), std::move (file)));
    if (inBackground && range.end - range.start > writtenAtOnceFrames)
    {
        // When the thread cannot be created, `writer` stays unjoinable and the job untouched, so
        // the write below can still run.
        try
        {
            job->writer = std::thread ([j = job.get()] { j->write(); });
            return job;
        }
        catch (const std::system_error&)
        {
            // No thread to be had: written here instead.
        }
    }
    job->write();
    return job;
}

ClipInProgress::~ClipInProgress()
{
    // Destroying a joinable std::thread ends the program, and the thread still uses this object's
    // members.
    if (writer.joinable())
        writer.join();
}

void ClipInProgress::write()
{
    auto range = frames;
    if (trim)
    {
        juce::AudioBuffer<float> scratch;
        const auto sound = soundPart (*source, range, scratch);
        // A source that could not be read gives the empty range, which fails the next test before
        // a stamp is made or a file opened.
        range = sound.value_or (AbsoluteRange {});
    }
    complete = range.end > range.start && writeWavClip (hidden, *source, range, bitDepth, stampFor (range.start))
        && hidden.moveFileTo (clip);
    if (! complete)
        hidden.deleteFile();
    // Stored last, so whoever sees isDone() finds the file already renamed or deleted.
    done.store (true);
}

bool ClipInProgress::finish()
{
    if (writer.joinable())
        writer.join();
    return complete;
}
} // namespace quillon
