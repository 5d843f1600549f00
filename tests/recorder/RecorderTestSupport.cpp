/*
 * Checks recorded segments against the test signal and works on their files below the audio level.
 * expectSegment decodes a file with two separate readers and passes both results through
 * holdsSignature, which reports the first wrong frame. stateNoAudioInPlace overwrites a header in
 * place, and the last two functions ask the system about disk blocks and the file system type.
 * Nothing is kept between calls.
 */
#include "RecorderTestSupport.h"
#include "support/StampReading.h"
#include "support/TestSignals.h"
#include "wav/WavPacking.h"

#include <cmath>
#include <sys/stat.h>
#include <sys/vfs.h>

namespace quillon::test
{
::testing::AssertionResult holdsSignature (const WavContent& view, juce::int64 first, juce::int64 offset, juce::int64 count)
{
    if (count < 0)
        count = view.audio.getNumSamples() - offset;
    if (view.audio.getNumChannels() != 2 || offset + count > view.audio.getNumSamples())
        return ::testing::AssertionFailure() << "the audio has " << view.audio.getNumChannels() << " channels and "
                                             << view.audio.getNumSamples() << " frames, fewer than " << offset + count;

    // An index into the audio, hence the shift in the message: with first 5200 and offset 5000,
    // index 5010 should hold signature frame 5210.
    juce::int64 firstBad = 0;
    const auto bad = countSignatureMismatches (view, first, offset, count, &firstBad);
    if (bad > 0)
        return ::testing::AssertionFailure() << bad << " of " << count << " frames differ from the signature, the first at "
                                             << firstBad << ": " << view.audio.getSample (0, (int) firstBad) << " instead of "
                                             << signature (first + firstBad - offset, 0);
    return ::testing::AssertionSuccess();
}

// Needs at least one frame. A first sample of 3001 / 2^21 gives 3000; at 16 bits one step spans 64
// frames, so the result is exact only from 24 bits up.
juce::int64 firstSignatureFrame (const WavContent& view)
{
    // signature (frame, 0) is (frame + 1) / 2^21, for frames below 2^20.
    return (juce::int64) std::llround (view.audio.getSample (0, 0) * (float) (1 << 21)) - 1;
}

void expectSegment (const juce::File& file, double rate, int bits, juce::int64 frames, juce::int64 first)
{
    SCOPED_TRACE (file.getFileName().toStdString());
    const auto juceView = readWithJuce (file);
    const auto soxView = readWithSox (file);
    ASSERT_TRUE (juceView.has_value()) << "the framework's reader refuses the file";
    ASSERT_TRUE (soxView.has_value()) << "sox refuses the file";
    for (const auto* view : { &*juceView, &*soxView })
    {
        EXPECT_EQ (view->channels, 2);
        EXPECT_EQ (view->rate, rate);
        EXPECT_EQ (view->bits, bits);
        EXPECT_EQ (view->isFloat, bits == 32);
        EXPECT_EQ (view->frames, frames);
        EXPECT_EQ (view->audio.getNumSamples(), frames);
        EXPECT_TRUE (holdsSignature (*view, first));
    }
}

void stateNoAudioInPlace (const juce::File& segment, double rate, int bits)
{
    // The same stamp: the header keeps its size.
    const auto stamp = readStampBothWays (segment);
    ASSERT_TRUE (stamp.has_value()) << segment.getFullPathName();
    const auto header = quillon::stereoWavHeader (rate, bits, 0, quillon::stampMetadata (*stamp));
    juce::FileOutputStream out (segment); // opens the file as it is, without truncating it
    ASSERT_TRUE (out.openedOk()) << segment.getFullPathName();
    // JUCE opens an existing file positioned at its end, so without this the header would land
    // after the audio.
    ASSERT_TRUE (out.setPosition (0));
    ASSERT_TRUE (out.write (header.getData(), header.getSize()));
    out.flush();
    // A write may only have reached the stream's buffer; the status after the flush covers the
    // file itself.
    ASSERT_TRUE (out.getStatus().wasOk());
}

juce::int64 bytesPastEnd (const juce::File& file)
{
    struct stat info;
    if (::stat (file.getFullPathName().toRawUTF8(), &info) != 0)
        return -1;
    const juce::int64 block = info.st_blksize;
    // st_blocks counts units of 512 bytes whatever the block size: 12044 bytes held in 32 units,
    // with 4096-byte blocks, give 16384 - 12288 = 4096.
    return (juce::int64) info.st_blocks * 512 - (info.st_size + block - 1) / block * block;
}

bool showsSpaceSetAside (const juce::File& folder)
{
    constexpr long ext4Magic = 0xef53;
    struct statfs info;
    return ::statfs (folder.getFullPathName().toRawUTF8(), &info) == 0 && (long) info.f_type == ext4Magic;
}
} // namespace quillon::test
