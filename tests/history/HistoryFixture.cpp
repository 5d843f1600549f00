/*
 * Writes small stereo WAV files with known content, names and optional stamps, and records a
 * folder's state as sorted text that can be compared before and after an operation.
 */
#include "HistoryFixture.h"

namespace quillon::test
{
juce::File writeSignatureWav (const juce::File& folder, const juce::String& name, juce::int64 first, int frames,
                              double rate, int bits, const std::optional<Stamp>& stamp)
{
    const auto file = folder.getChildFile (name);
    // FileOutputStream appends to an existing file, so an old one has to go first.
    file.deleteFile();
    juce::StringPairArray metadata;
    if (stamp)
        metadata = juce::WavAudioFormat::createBWAVMetadata ({}, "Quillon", stamp->reference, stamp->firstFrameTime,
                                                             stamp->timeReference, {});
    auto* stream = new juce::FileOutputStream (file);
    std::unique_ptr<juce::AudioFormatWriter> writer (
        juce::WavAudioFormat().createWriterFor (stream, rate, 2, bits, metadata, 0));
    if (writer == nullptr)
    {
        // A writer owns its stream only once it has been created; on failure the stream is still
        // ours to delete.
        delete stream;
        return {};
    }
    const auto block = signatureBlock (first, frames);
    writer->writeFromAudioSampleBuffer (block, 0, frames);
    return file;
}

juce::String segmentName (juce::Time when) { return "Quillon_" + when.formatted ("%Y%m%d_%H%M%S") + ".wav"; }

juce::Time localTime (int year, int month, int day, int hours, int minutes, int seconds)
{
    // juce::Time counts months from 0, so December is passed as 12 and stored as 11.
    return juce::Time (year, month - 1, day, hours, minutes, seconds, 0, true);
}

juce::StringArray fingerprint (const juce::File& folder)
{
    juce::StringArray lines;
    for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFilesAndDirectories))
        lines.add (entry.getFile().getRelativePathFrom (folder) + " " + juce::String (entry.getFileSize()) + " "
                   + juce::String (entry.getModificationTime().toMilliseconds()));
    // Directory iteration has no guaranteed order, so sorting makes two fingerprints comparable.
    lines.sort (false);
    return lines;
}
} // namespace quillon::test
