// What a recorder that starts recording into a folder makes of the files it finds there: segments
// whose header a killed writer left short (or long) are mended to the frames on disk, whatever
// chunks precede their audio, and give back the space set aside for the rest of the segment;
// everything else, and the segment another recorder is writing, is left byte for byte as it was.
#include "RecorderTestSupport.h"
#include "platform/FileSpace.h"
#include "recorder/SegmentRepair.h"
#include "support/TestSignals.h"

#include <algorithm>

using namespace quillon;
using namespace quillon::test;

namespace
{
// A WAV file as the framework's writer makes it, holding signature frames from 0.
void writeWav (const juce::File& file, int channels, int bits, int frames, const juce::StringPairArray& metadata = {})
{
    file.deleteFile();
    auto* stream = new juce::FileOutputStream (file);
    std::unique_ptr<juce::AudioFormatWriter> writer (juce::WavAudioFormat().createWriterFor (
        stream, 48000.0, juce::AudioChannelSet::canonicalChannelSet (channels), bits, metadata, 0));
    ASSERT_NE (writer, nullptr);
    const auto audio = signatureBlock (0, frames, channels);
    writer->writeFromAudioSampleBuffer (audio, 0, frames);
}

juce::MemoryBlock bytesOf (const juce::File& file)
{
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    return bytes;
}

void replaceBytes (const juce::File& file, const juce::MemoryBlock& bytes)
{
    ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));
}

// Where the data chunk's size is, found the simple way: after the first "data" tag.
size_t dataSizeOffset (const juce::MemoryBlock& bytes)
{
    const auto* begin = static_cast<const char*> (bytes.getData());
    const char tag[] = "data";
    return (size_t) (std::search (begin, begin + bytes.getSize(), tag, tag + 4) - begin) + 4;
}

void putSize (juce::MemoryBlock& bytes, size_t offset, juce::uint32 value)
{
    for (int i = 0; i < 4; ++i)
        static_cast<juce::uint8*> (bytes.getData())[offset + (size_t) i] = (juce::uint8) (value >> (8 * i));
}

// What a killed writer leaves: both sizes stating no audio, the frames on disk, and a frame it
// was half-way through.
void statesNoAudio (const juce::File& file, int partialBytes)
{
    auto bytes = bytesOf (file);
    putSize (bytes, dataSizeOffset (bytes), 0);
    putSize (bytes, 4, (juce::uint32) dataSizeOffset (bytes));
    bytes.append ("\x01\x02\x03\x04\x05", (size_t) partialBytes);
    replaceBytes (file, bytes);
}
} // namespace

TEST (HeaderMend, MendsKilledSegmentsAndLeavesEverythingElseAsItWas)
{
    const auto folder = makeScratchFolder ("mend");
    const auto outside = makeScratchFolder ("outside");

    // Files to leave alone.
    juce::Array<juce::File> untouched;
    folder.getChildFile ("Quillon_notes.wav").replaceWithText ("RIFF and WAVE are only words here");
    untouched.add (folder.getChildFile ("Quillon_notes.wav"));
    for (const auto& [name, channels, bits] : { std::tuple { "Take 1.wav", 2, 24 }, std::tuple { "quillon_lower.wav", 2, 24 },
                                                std::tuple { "Quillon_mono.wav", 1, 16 }, std::tuple { "Quillon_8bit.wav", 2, 8 } })
    {
        const auto file = folder.getChildFile (name);
        writeWav (file, channels, bits, 1000);
        statesNoAudio (file, 0);
        untouched.add (file);
    }
    const auto trailing = folder.getChildFile ("Quillon_trailing.wav");
    writeWav (trailing, 2, 24, 1000);
    {
        auto bytes = bytesOf (trailing);
        bytes.append ("LIST\x04\x00\x00\x00INFO", 12);
        putSize (bytes, 4, (juce::uint32) bytes.getSize() - 8);
        replaceBytes (trailing, bytes);
    }
    untouched.add (trailing);
    const auto finished = folder.getChildFile ("Quillon_20260101_000003.wav");
    writeWav (finished, 2, 32, 1000);
    untouched.add (finished);
    // A link in the folder to a killed segment elsewhere: nothing outside the folder is written.
    const auto linkTarget = outside.getChildFile ("Quillon_elsewhere.wav");
    writeWav (linkTarget, 2, 24, 1000);
    statesNoAudio (linkTarget, 0);
    ASSERT_TRUE (linkTarget.createSymbolicLink (folder.getChildFile ("Quillon_link.wav"), true));
    untouched.add (linkTarget);

    std::vector<juce::MemoryBlock> before;
    for (const auto& file : untouched)
        before.push_back (bytesOf (file));

    // Another recorder of this process holds a segment open. Once its header states what it was
    // given, it is made to state no audio, as a killed recorder's would: a mender that took the
    // live segment for a killed one would change that.
    const auto fixtures = segmentFiles (folder);
    auto live = std::make_unique<DiskRecorder>();
    live->setSampleRate (48000.0);
    live->setFolder (folder);
    ASSERT_TRUE (pushAndDrain (*live, 0, 48000));
    juce::File liveFile;
    for (const auto& file : segmentFiles (folder))
        if (! fixtures.contains (file))
            liveFile = file;
    ASSERT_TRUE (waitFor ([&] { return readWithJuce (liveFile)->frames == 48000; })); // its last header update
    stateNoAudioInPlace (liveFile, 48000.0, 24);

    // Killed segments, found by the next recorder: one with a metadata chunk before its audio,
    // one whose header states more than its file kept.
    const auto withMetadata = folder.getChildFile ("Quillon_20260101_000001.wav");
    juce::StringPairArray info;
    info.set (juce::WavAudioFormat::riffInfoSoftware, "Quillon");
    writeWav (withMetadata, 2, 24, 2000, info);
    const auto wholeFrames = withMetadata.getSize();
    statesNoAudio (withMetadata, 3);
    const auto cutShort = folder.getChildFile ("Quillon_20260101_000002.wav");
    writeWav (cutShort, 2, 16, 2000);
    {
        auto bytes = bytesOf (cutShort);
        bytes.setSize (bytes.getSize() - 500 * 4);
        replaceBytes (cutShort, bytes);
    }

    {
        DiskRecorder next;
        next.setFolder (folder);
        ASSERT_TRUE (waitFor ([&] { return readWithJuce (withMetadata)->frames > 0 && readWithJuce (cutShort)->frames < 2000; }));
    } // the thread ends after the turn it is in: whatever it looks at, it has looked at

    expectSegment (withMetadata, 48000.0, 24, 2000, 0);
    expectSegment (cutShort, 48000.0, 16, 1500, 0);
    EXPECT_EQ (withMetadata.getSize(), wholeFrames) << "the partial frame stays";
    for (size_t i = 0; i < before.size(); ++i)
        EXPECT_TRUE (bytesOf (untouched[(int) i]) == before[i]) << untouched[(int) i].getFileName() << " was written";
    EXPECT_EQ (readWithJuce (liveFile)->frames, 0) << "the live segment was written into";

    live.reset();
    expectSegment (liveFile, 48000.0, 24, 48000, 0);
}

TEST (HeaderMend, GivesBackTheSpaceAKilledWriterSetAsideAndKeepsAnUpToDateFileAsItWas)
{
    const auto folder = makeScratchFolder ("mend-space");
    if (! showsSpaceSetAside (folder))
        GTEST_SKIP() << folder.getFullPathName() << " is not on ext4: the space set aside does not show";

    // Killed with its header up to date, and killed before it stated its audio; both still hold
    // the space set aside for their whole segment.
    const auto upToDate = folder.getChildFile ("Quillon_20260101_000001.wav");
    const auto stale = folder.getChildFile ("Quillon_20260101_000002.wav");
    writeWav (upToDate, 2, 24, 2000);
    writeWav (stale, 2, 24, 2000);
    statesNoAudio (stale, 0);
    for (const auto& file : { upToDate, stale })
    {
        ASSERT_TRUE (platform::reserveSpace (file, 30 * 48000 * 6));
        ASSERT_GT (bytesPastEnd (file), bookkeepingBytes);
    }
    // Retention goes by a file's age: giving its space back does not make it younger.
    const auto bytes = bytesOf (upToDate);
    const juce::Time anHourAgo (juce::Time::currentTimeMillis() / 1000 * 1000 - 3600 * 1000);
    ASSERT_TRUE (upToDate.setLastModificationTime (anHourAgo));

    EXPECT_EQ (mendSegmentHeader (upToDate), HeaderMend::consistent);
    EXPECT_EQ (mendSegmentHeader (stale), HeaderMend::mended);
    for (const auto& file : { upToDate, stale })
        EXPECT_LE (bytesPastEnd (file), bookkeepingBytes) << file.getFileName() << " still holds its space";
    EXPECT_TRUE (bytesOf (upToDate) == bytes);
    EXPECT_EQ (upToDate.getLastModificationTime(), anHourAgo);
    expectSegment (stale, 48000.0, 24, 2000, 0);
    // A file without space past its end is looked at only.
    EXPECT_EQ (mendSegmentHeader (upToDate), HeaderMend::consistent);
    EXPECT_EQ (upToDate.getLastModificationTime(), anHourAgo);
}
