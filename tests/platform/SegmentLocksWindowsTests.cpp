// On Windows the segment being written is kept from other recorders by its stream's sharing
// alone: a mender is refused while the writer has it open and mends it once it is left unfinished.
#include "recorder/SegmentRepair.h"
#include "support/SegmentReading.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace quillon;
using namespace quillon::test;

TEST (SegmentLocksWindows, AMenderIsRefusedTheOpenSegmentAndMendsItOnceItIsClosed)
{
    const auto folder = makeScratchFolder ("locks");
    juce::File file;
    {
        DiskRecorder live;
        live.setSampleRate (48000.0);
        live.setFolder (folder);
        ASSERT_TRUE (pushAndDrain (live, 0, 48000));
        ASSERT_EQ (segmentFiles (folder).size(), 1);
        file = segmentFiles (folder)[0];
        // Its last header update: from then on the writer leaves the file as it is until it closes.
        ASSERT_TRUE (waitFor ([&] { return readWithJuce (file)->frames == 48000; }));
        juce::MemoryBlock before, after;
        ASSERT_TRUE (file.loadFileAsData (before));
        EXPECT_EQ (quillon::mendSegmentHeader (file), quillon::HeaderMend::leftAlone);
        ASSERT_TRUE (file.loadFileAsData (after));
        EXPECT_TRUE (after == before) << "the open segment was written into";
    }
    EXPECT_EQ (quillon::mendSegmentHeader (file), quillon::HeaderMend::consistent);

    // What a killed writer leaves: a header that states no audio (the "data" chunk's size, found
    // past the chunks before it).
    juce::MemoryBlock bytes;
    ASSERT_TRUE (file.loadFileAsData (bytes));
    auto* raw = static_cast<juce::uint8*> (bytes.getData());
    size_t chunk = 12;
    while (chunk + 8 <= bytes.getSize() && std::memcmp (raw + chunk, "data", 4) != 0)
    {
        const auto size = juce::ByteOrder::littleEndianInt (raw + chunk + 4);
        chunk += 8 + size + (size & 1); // chunks are padded to an even size
    }
    ASSERT_LE (chunk + 8, bytes.getSize());
    std::fill (raw + chunk + 4, raw + chunk + 8, (juce::uint8) 0);
    ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));
    EXPECT_EQ (quillon::mendSegmentHeader (file), quillon::HeaderMend::mended);
    const auto mended = readWithJuce (file);
    ASSERT_TRUE (mended.has_value());
    EXPECT_EQ (mended->frames, 48000);
}
