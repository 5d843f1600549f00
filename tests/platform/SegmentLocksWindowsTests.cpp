// On Windows the segment being written is kept from other recorders by its stream's sharing
// alone: a mender is refused while the writer has it open and mends it once it is left unfinished.
#include "recorder/SegmentRepair.h"
#include "support/SegmentReading.h"

#include <gtest/gtest.h>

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

    // What a killed writer leaves: a header that states no audio.
    juce::MemoryBlock bytes;
    ASSERT_TRUE (file.loadFileAsData (bytes));
    auto* raw = static_cast<juce::uint8*> (bytes.getData());
    std::fill (raw + 100, raw + 104, (juce::uint8) 0);
    ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));
    EXPECT_EQ (quillon::mendSegmentHeader (file), quillon::HeaderMend::mended);
    const auto mended = readWithJuce (file);
    ASSERT_TRUE (mended.has_value());
    EXPECT_EQ (mended->frames, 48000);
}
