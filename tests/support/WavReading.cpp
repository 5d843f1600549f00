/*
 * Decodes a WAV file in two independent ways into the same WavContent, and compares decoded audio
 * with an expected function. The framework path takes format and samples from one reader; the sox
 * path parses soxi's text report for the format, then converts the audio to a raw temporary file
 * and loads that. Either path returns nothing on failure instead of a partly filled result.
 */
#include "support/WavReading.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>

namespace quillon::test
{
std::optional<WavContent> readWithJuce (const juce::File& file)
{
    juce::WavAudioFormat wav;
    // The reader takes ownership of the stream; true has the stream deleted as well when no reader
    // can be made.
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (new juce::FileInputStream (file), true));
    if (reader == nullptr)
        return std::nullopt;

    WavContent content;
    content.rate = reader->sampleRate;
    content.channels = (int) reader->numChannels;
    content.bits = (int) reader->bitsPerSample;
    content.isFloat = reader->usesFloatingPointData;
    content.frames = reader->lengthInSamples;
    content.audio.setSize (content.channels, (int) content.frames);
    if (! reader->read (&content.audio, 0, (int) content.frames, 0, true, true))
        return std::nullopt;
    return content;
}

namespace
{
// The tool's standard output, or nothing when it cannot be started or fails.
std::optional<juce::String> runTool (const juce::StringArray& command)
{
    juce::ChildProcess process;
    if (! process.start (command, juce::ChildProcess::wantStdOut))
        return std::nullopt;
    // Draining the output comes before the wait, since a tool blocked on a full pipe would never
    // finish.
    const auto output = process.readAllProcessOutput();
    if (! process.waitForProcessToFinish (30000) || process.getExitCode() != 0)
        return std::nullopt;
    return output;
}

// The text after "Key : " in soxi's report.
juce::String soxiField (const juce::String& report, const juce::String& key)
{
    // The first line that starts with the key wins. Cutting at the first colon only keeps later
    // ones, as in a duration of 00:00:01.00.
    for (const auto& line : juce::StringArray::fromLines (report))
        if (line.startsWith (key))
            return line.fromFirstOccurrenceOf (":", false, false).trim();
    return {};
}
} // namespace

std::optional<WavContent> readWithSox (const juce::File& file)
{
    const auto path = file.getFullPathName();
    const auto report = runTool ({ "soxi", path });
    if (! report)
        return std::nullopt;

    WavContent content;
    const auto encoding = soxiField (*report, "Sample Encoding");
    content.channels = soxiField (*report, "Channels").getIntValue();
    content.rate = soxiField (*report, "Sample Rate").getDoubleValue();
    // "24-bit Signed Integer PCM" gives 24.
    content.bits = encoding.upToFirstOccurrenceOf ("-bit", false, false).getIntValue();
    content.isFloat = encoding.containsIgnoreCase ("Floating Point");
    // The sample count follows the equals sign: "00:00:01.00 = 48000 samples" gives 48000.
    content.frames = soxiField (*report, "Duration").fromFirstOccurrenceOf ("=", false, false).getLargeIntValue();
    // A missing field parses as 0, so this also rejects a report without a channel count, which
    // would otherwise lead to a division by zero below.
    if (content.channels <= 0)
        return std::nullopt;

    const juce::TemporaryFile raw (".f32");
    // The raw output has no header, so its layout is fixed here: 32-bit little-endian floats,
    // matching the float pointer that reads them back below.
    const auto converted = runTool ({ "sox", "-V1", "-D", path, "-t", "raw", "-e", "floating-point", "-b", "32", "-L",
                                      raw.getFile().getFullPathName() });
    juce::MemoryBlock data;
    if (! converted || ! raw.getFile().loadFileAsData (data))
        return std::nullopt;

    // What sox really decoded, which is less than the header claims if the data is cut short.
    const auto decodedFrames = (int) (data.getSize() / (sizeof (float) * (size_t) content.channels));
    // With 2 channels a frame takes 8 bytes, so 4000 bytes give 500 frames. content.frames keeps
    // the header's figure, so a caller can compare the two.
    content.audio.setSize (content.channels, decodedFrames);
    const auto* interleaved = static_cast<const float*> (data.getData());
    // Samples are interleaved by frame: in stereo, frame 3 of channel 1 is at index 3 * 2 + 1 = 7.
    for (int k = 0; k < decodedFrames; ++k)
        for (int ch = 0; ch < content.channels; ++ch)
            content.audio.setSample (ch, k, interleaved[(size_t) k * (size_t) content.channels + (size_t) ch]);
    return content;
}

::testing::AssertionResult framesMatch (const juce::AudioBuffer<float>& actual, int expectedFrames,
                                        const std::function<float (int, int)>& expected, float tolerance)
{
    // The shape is checked first, so the loops below stay inside the buffer.
    if (actual.getNumChannels() != 2 || actual.getNumSamples() != expectedFrames)
        return ::testing::AssertionFailure() << actual.getNumChannels() << " channels x " << actual.getNumSamples()
                                             << " frames, expected 2 x " << expectedFrames;
    // Stops at the first mismatch in frame order. The negated <= also fails a NaN sample, which a
    // plain > would let through.
    for (int k = 0; k < expectedFrames; ++k)
        for (int ch = 0; ch < 2; ++ch)
            if (! (std::abs (actual.getSample (ch, k) - expected (k, ch)) <= tolerance))
                return ::testing::AssertionFailure() << "frame " << k << " channel " << ch << ": " << actual.getSample (ch, k)
                                                     << ", expected " << expected (k, ch);
    return ::testing::AssertionSuccess();
}
} // namespace quillon::test
