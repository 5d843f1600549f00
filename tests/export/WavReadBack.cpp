/*
 * Turns a WAV file on disk into a WavContent through either of two decoders, and checks decoded
 * frames against a formula. The JUCE path decodes in-process; the sox path starts two child
 * processes, parses the text report of the first and loads the raw samples the second leaves in a
 * temporary file. Both start from a default WavContent and set readable last, so a failure on the
 * way returns readable as false, possibly with format fields already filled in. Callers should
 * test readable before they use the frames.
 */
#include "WavReadBack.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <cstring>

namespace quillon::test
{
namespace
{
// Returns the child's output and passes its exit code out, with -1 standing for a command that
// could not be started.
juce::String run (const juce::StringArray& command, int& exitCode)
{
    juce::ChildProcess process;
    if (! process.start (command))
    {
        exitCode = -1;
        return {};
    }
    // The output is drained before the wait, because a child that fills its pipe would block and
    // not exit. The 30000 ms limit therefore covers only the time after the output has ended.
    const auto output = process.readAllProcessOutput();
    process.waitForProcessToFinish (30000);
    exitCode = (int) process.getExitCode();
    return output;
}

// The text after "Key : " in soxi's report.
juce::String soxiField (const juce::String& report, const juce::String& key)
{
    // Only the first colon splits key from value, so a duration such as "00:00:01.00 = 48000
    // samples" keeps its own colons. A missing key gives an empty string, which the numeric
    // conversions in readWithSox turn into 0.
    for (const auto& line : juce::StringArray::fromLines (report))
        if (line.startsWith (key))
            return line.fromFirstOccurrenceOf (":", false, false).trim();
    return {};
}
} // namespace

WavContent readWithJuce (const juce::File& file)
{
    WavContent content;
    juce::WavAudioFormat wav;
    // The reader takes over the released stream; the true argument has the stream deleted if no
    // reader can be made.
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));
    if (reader == nullptr)
        return content;

    content.channels = (int) reader->numChannels;
    content.sampleRate = reader->sampleRate;
    content.bitsPerSample = (int) reader->bitsPerSample;
    content.floatingPoint = reader->usesFloatingPointData;
    content.frames.setSize (content.channels, (int) reader->lengthInSamples);
    content.readable = reader->read (&content.frames, 0, (int) reader->lengthInSamples, 0, true, true);
    return content;
}

WavContent readWithSox (const juce::File& file)
{
    WavContent content;
    int exitCode = 0;
    const auto report = run ({ "soxi", file.getFullPathName() }, exitCode);
    if (exitCode != 0)
        return content;

    const auto encoding = soxiField (report, "Sample Encoding");
    content.channels = soxiField (report, "Channels").getIntValue();
    content.sampleRate = soxiField (report, "Sample Rate").getDoubleValue();
    // An encoding of "24-bit Signed Integer PCM" gives 24 here, and the frame count below is the
    // number after "=" in the duration.
    content.bitsPerSample = encoding.upToFirstOccurrenceOf ("-bit", false, false).getIntValue();
    content.floatingPoint = encoding.contains ("Floating Point");
    const auto frames = soxiField (report, "Duration").fromFirstOccurrenceOf ("=", false, false).getLargeIntValue();

    const auto raw = file.getSiblingFile (file.getFileNameWithoutExtension() + ".sox.f32");
    run ({ "sox", "-D", file.getFullPathName(), "-t", "f32", raw.getFullPathName() }, exitCode); // -D: no dither
    juce::MemoryBlock samples;
    const bool loaded = exitCode == 0 && raw.loadFileAsData (samples);
    // Deleted before the result is judged, so that the early return below leaves no temporary file
    // behind.
    raw.deleteFile();
    // The raw file has no header, so its size is the only check on it: 1000 stereo frames must be
    // exactly 1000 * 2 * 4 = 8000 bytes. This also keeps the copy loop inside the block.
    if (! loaded || content.channels <= 0 || samples.getSize() != (size_t) frames * (size_t) content.channels * sizeof (float))
        return content;

    content.frames.setSize (content.channels, (int) frames);
    const auto* interleaved = static_cast<const float*> (samples.getData());
    for (int k = 0; k < (int) frames; ++k)
        for (int ch = 0; ch < content.channels; ++ch)
            content.frames.setSample (ch, k, interleaved[(size_t) k * (size_t) content.channels + (size_t) ch]);
    content.readable = true;
    return content;
}

::testing::AssertionResult framesMatch (const juce::AudioBuffer<float>& actual, int expectedFrames,
                                        const std::function<float (int, int)>& expected, float tolerance)
{
    if (actual.getNumChannels() != 2 || actual.getNumSamples() != expectedFrames)
        return ::testing::AssertionFailure() << actual.getNumChannels() << " channels x " << actual.getNumSamples()
                                             << " frames, expected 2 x " << expectedFrames;
    for (int k = 0; k < expectedFrames; ++k)
        for (int ch = 0; ch < 2; ++ch)
            if (! (std::abs (actual.getSample (ch, k) - expected (k, ch)) <= tolerance))
                return ::testing::AssertionFailure() << "frame " << k << " channel " << ch << ": " << actual.getSample (ch, k)
                                                     << ", expected " << expected (k, ch);
    return ::testing::AssertionSuccess();
}
} // namespace quillon::test
