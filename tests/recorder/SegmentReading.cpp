/*
 * Feeds a recorder with signature frames and turns its segment files back into audio that can be
 * compared. The framework's reader and sox fill the same WavView, so the result of either can go
 * to countSignatureMismatches. Feeding and checking both number signature frames from the caller's
 * `first`, which lets a file be held against the exact stretch it should contain. Failures come
 * back as an empty optional or false, and waiting is done by polling in waitFor.
 */
#include "SegmentReading.h"
#include "support/TestSignals.h"

#include <chrono>
#include <cmath>
#include <thread>

namespace quillon::test
{
juce::File makeScratchFolder (const juce::String& name)
{
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    // A name already in use gets a number appended, so repeated calls with one name give separate
    // folders.
    auto folder = home.getNonexistentChildFile (name, {}, false);
    folder.createDirectory();
    return folder;
}

juce::Array<juce::File> segmentFiles (const juce::File& folder)
{
    juce::Array<juce::File> files;
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "Quillon*.wav", juce::File::findFiles))
        files.add (entry.getFile());

    // A plain name counts as number 1, so Quillon_20261215_064900 sorts before its "(2)". The
    // number is compared as an integer: as text, "(10)" would come before "(2)".
    const auto key = [] (const juce::File& f)
    {
        const auto stem = f.getFileNameWithoutExtension();
        const int bracket = stem.lastIndexOfChar ('(');
        if (bracket > 0 && stem.endsWithChar (')'))
            return std::make_pair (stem.substring (0, bracket), stem.substring (bracket + 1).getIntValue());
        return std::make_pair (stem, 1);
    };
    std::sort (files.begin(), files.end(), [&key] (const juce::File& a, const juce::File& b) { return key (a) < key (b); });
    return files;
}

std::optional<WavView> readWithJuce (const juce::File& file)
{
    juce::WavAudioFormat wav;
    // The reader owns the stream; the `true` has the stream deleted as well when no reader can be
    // made.
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (new juce::FileInputStream (file), true));
    if (reader == nullptr)
        return std::nullopt;

    WavView view;
    view.rate = reader->sampleRate;
    view.channels = (int) reader->numChannels;
    view.bits = (int) reader->bitsPerSample;
    view.isFloat = reader->usesFloatingPointData;
    view.frames = reader->lengthInSamples;
    view.audio.setSize (view.channels, (int) view.frames);
    reader->read (&view.audio, 0, (int) view.frames, 0, true, true);
    return view;
}

namespace
{
std::optional<juce::String> runTool (const juce::StringArray& command)
{
    juce::ChildProcess process;
    if (! process.start (command, juce::ChildProcess::wantStdOut))
        return std::nullopt;
    // Read before waiting: a child whose output fills the pipe would block and never finish if
    // nothing emptied it.
    const auto output = process.readAllProcessOutput();
    if (! process.waitForProcessToFinish (30000) || process.getExitCode() != 0)
        return std::nullopt;
    return output.trim();
}
} // namespace

std::optional<WavView> readWithSox (const juce::File& file)
{
    const auto path = file.getFullPathName();
    const auto channels = runTool ({ "soxi", "-c", path });
    const auto rate = runTool ({ "soxi", "-r", path });
    const auto bits = runTool ({ "soxi", "-b", path });
    const auto frames = runTool ({ "soxi", "-s", path });
    const auto encoding = runTool ({ "soxi", "-e", path });
    if (! channels || ! rate || ! bits || ! frames || ! encoding)
        return std::nullopt;

    WavView view;
    view.channels = channels->getIntValue();
    view.rate = rate->getDoubleValue();
    view.bits = bits->getIntValue();
    // This is the header's count, while `audio` is sized by what was decoded, so the two can
    // differ.
    view.frames = frames->getLargeIntValue();
    view.isFloat = encoding->containsIgnoreCase ("float");

    const juce::TemporaryFile raw (".f32");
    const auto converted = runTool ({ "sox", "-V1", path, "-t", "raw", "-e", "floating-point", "-b", "32", "-L",
                                      raw.getFile().getFullPathName() });
    juce::MemoryBlock data;
    const bool loaded = converted.has_value() && raw.getFile().loadFileAsData (data);
    if (! loaded || view.channels <= 0)
        return std::nullopt;

    // What sox really decoded, which is less than the header claims if the data is cut short.
    const auto decodedFrames = (int) (data.getSize() / (sizeof (float) * (size_t) view.channels));
    view.audio.setSize (view.channels, decodedFrames);
    const auto* interleaved = static_cast<const float*> (data.getData());
    for (int k = 0; k < decodedFrames; ++k)
        for (int ch = 0; ch < view.channels; ++ch)
            view.audio.setSample (ch, k, interleaved[(size_t) k * (size_t) view.channels + (size_t) ch]);
    return view;
}

bool waitFor (const std::function<bool()>& condition, int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (timeoutMs);
    while (! condition())
    {
        // One last look after the deadline, so a condition that came true during the final sleep
        // still counts.
        if (std::chrono::steady_clock::now() > deadline)
            return condition();
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    }
    return true;
}

bool pushSignature (DiskRecorder& recorder, juce::int64 first, juce::int64 count, int blockSize)
{
    for (juce::int64 done = 0; done < count;)
    {
        const int n = (int) juce::jmin ((juce::int64) blockSize, count - done);
        // One place of the queue is kept free, so a block needs n <= queueCapacity - 1; a larger
        // one would wait out the ten seconds and return false. The limit applies to each block,
        // not to the whole push.
        const auto room = [&recorder, n] { return DiskRecorder::queueCapacity - 1 - recorder.getNumQueuedFrames() >= n; };
        if (! waitFor (room, 10000))
            return false;
        const auto block = signatureBlock (first + done, n);
        recorder.push (block.getReadPointer (0), block.getReadPointer (1), n);
        done += n;
    }
    return true;
}

juce::int64 countSignatureMismatches (const WavView& view, juce::int64 first, juce::int64 offset, juce::int64 count,
                                      juce::int64* firstBad)
{
    // One step of an integer depth over the range -1 to 1: at 16 bits, 2^-15 = 1/32768.
    const float step = view.isFloat ? 0.0f : std::ldexp (1.0f, 1 - view.bits);
    juce::int64 bad = 0;
    for (juce::int64 k = 0; k < count; ++k)
        for (int ch = 0; ch < 2; ++ch)
            if (std::abs (view.audio.getSample (ch, (int) (offset + k)) - signature (first + k, ch)) > step)
            {
                // firstBad gets the position in the view's audio, not the signature's frame
                // number, and is left untouched when nothing differs. The break below counts a
                // frame once even if both channels are wrong.
                if (bad++ == 0 && firstBad != nullptr)
                    *firstBad = offset + k;
                break;
            }
    return bad;
}
} // namespace quillon::test
