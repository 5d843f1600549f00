#include "export/ClipInProgress.h"

#include "export/ClipStamp.h"
#include "export/ClipWriter.h"
#include "export/SilenceTrim.h"
#include "plugin/QuillonProcessor.h"
#include "wav/ClipFolder.h"

#include <system_error>

namespace quillon
{
ClipInProgress::ClipInProgress (QuillonProcessor& processor, AbsoluteRange range, juce::File file)
    : reader (processor.loop), marks (processor.timelineMarks), frames (range), trim (processor.autoTrim.load()), bitDepth (processor.recorder.bitDepth.load()), clip (std::move (file)), hidden (clip.getSiblingFile ("." + clip.getFileName() + ".part"))
{
}

std::unique_ptr<ClipInProgress> ClipInProgress::start (QuillonProcessor& processor, int selectionStart,
                                                       int selectionEnd, bool inBackground)
{
    const auto loop = snapshotOf (processor.loop);
    const auto range = loop.heldPart (loop.rangeForSelection (selectionStart, selectionEnd));
    if (range.end <= range.start)
        return nullptr;
    auto file = newClipFile();
    if (file == juce::File())
        return nullptr;

    std::unique_ptr<ClipInProgress> job (new ClipInProgress (processor, range, std::move (file)));
    // The range belongs to the loop the reader saw; a rebuild in between makes the reads fail.
    if (inBackground && range.end - range.start > writtenAtOnceFrames)
    {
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
    if (writer.joinable())
        writer.join();
}

void ClipInProgress::write()
{
    auto range = frames;
    if (trim)
    {
        juce::AudioBuffer<float> scratch;
        const auto sound = soundPart (reader, range, scratch);
        range = sound.value_or (AbsoluteRange {});
    }
    complete = range.end > range.start
        && writeWavClip (hidden, reader, range, bitDepth, clipStamp (marks, range.start, reader.writePosition(), reader.sampleRate()))
        && hidden.moveFileTo (clip);
    if (! complete)
        hidden.deleteFile();
    done.store (true);
}

bool ClipInProgress::finish()
{
    if (writer.joinable())
        writer.join();
    return complete;
}
} // namespace quillon
