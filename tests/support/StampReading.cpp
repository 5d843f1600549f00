/*
 * Reads a WAV file's broadcast stamp in two independent ways and compares the results, so that a
 * field in the wrong place is not hidden by a reader that looks in the same wrong place. The chunk
 * walk works on the whole file in memory and checks lengths before it takes any field.
 */
#include "support/StampReading.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

namespace quillon::test
{
namespace
{
// Put together byte by byte, so neither the host's byte order nor the alignment of p matters: 01
// 02 00 00 gives 513.
juce::uint32 le32 (const juce::uint8* p) { return (juce::uint32) p[0] | (juce::uint32) p[1] << 8 | (juce::uint32) p[2] << 16 | (juce::uint32) p[3] << 24; }

// Text that fills its field has no terminating zero, so the scan also stops at the width: a
// ten-character date comes back whole.
std::string field (const juce::uint8* p, size_t width)
{
    size_t n = 0;
    while (n < width && p[n] != 0)
        ++n;
    return std::string (reinterpret_cast<const char*> (p), n);
}
} // namespace

std::optional<BextFields> parseBext (const juce::File& file)
{
    juce::MemoryBlock bytes;
    if (! file.loadFileAsData (bytes) || bytes.getSize() < 12)
        return std::nullopt;
    const auto* b = static_cast<const juce::uint8*> (bytes.getData());
    if (std::memcmp (b, "RIFF", 4) != 0 || std::memcmp (b + 8, "WAVE", 4) != 0)
        return std::nullopt;

    for (size_t at = 12; at + 8 <= bytes.getSize();)
    {
        const auto size = le32 (b + at + 4);
        const auto* body = b + at + 8;
        if (std::memcmp (b + at, "data", 4) == 0)
            return std::nullopt; // the audio: no stamp before it
        if (at + 8 + size > bytes.getSize())
            return std::nullopt;
        if (std::memcmp (b + at, "bext", 4) == 0)
        {
            // EBU Tech 3285: description 256, originator 32, reference 32, date 10, time 8,
            // then the time reference as two 32-bit halves, low first.
            if (size < 346)
                return std::nullopt;
            // The offsets are running sums of the widths: 256, 288, 320, 330, 338. The upper half
            // of the time reference, at 342, ends at 346, the least size accepted.
            BextFields f;
            f.originator = field (body + 256, 32);
            f.originatorRef = field (body + 288, 32);
            f.date = field (body + 320, 10);
            f.time = field (body + 330, 8);
            f.timeReference = (juce::uint64) le32 (body + 338) | (juce::uint64) le32 (body + 342) << 32;
            f.size = size;
            return f;
        }
        // An odd body is followed by a pad byte that its size leaves out: a 5-byte chunk at 12
        // puts the next one at 12 + 8 + 5 + 1 = 26.
        at += 8 + size + (size & 1);
    }
    return std::nullopt;
}

std::optional<SegmentStamp> readStampBothWays (const juce::File& file)
{
    // The reader takes over the released stream; `true` has it deleted when no reader can be made.
    std::unique_ptr<juce::AudioFormatReader> reader (juce::WavAudioFormat().createReaderFor (file.createInputStream().release(), true));
    if (reader == nullptr)
    {
        ADD_FAILURE() << "the framework's reader refuses " << file.getFullPathName();
        return std::nullopt;
    }
    const auto stamp = readStamp (reader->metadataValues);
    const auto own = parseBext (file);
    // The checks are non-fatal: after a mismatch the caller still gets the framework's stamp.
    EXPECT_EQ (stamp.has_value(), own.has_value()) << file.getFileName();
    if (! stamp || ! own)
        return stamp;

    EXPECT_EQ (own->originator, "Quillon");
    EXPECT_EQ (own->originatorRef, stamp->runId.toStdString());
    EXPECT_EQ (own->date, stamp->firstFrame.formatted ("%Y-%m-%d").toStdString());
    EXPECT_EQ (own->time, stamp->firstFrame.formatted ("%H:%M:%S").toStdString());
    EXPECT_EQ (own->timeReference, (juce::uint64) stamp->timeReference);
    return stamp;
}
} // namespace quillon::test
