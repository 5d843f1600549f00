// The disk space a segment file holds: its whole thirty seconds from the moment it is opened, so
// its writes only copy, and no more than its bytes once it is closed short, whatever closes it.
#include "RecorderTestSupport.h"

#include <functional>

using namespace quillon;
using namespace quillon::test;

TEST (SegmentSpace, AnOpenSegmentHoldsItsThirtySecondsAndOneClosedShortGivesTheRestBack)
{
    const auto home = makeScratchFolder ("space");
    if (! showsSpaceSetAside (home))
        GTEST_SKIP() << home.getFullPathName() << " is not on ext4: the space set aside does not show";

    struct ShortClose
    {
        const char* name;
        std::function<void (std::unique_ptr<DiskRecorder>&, const juce::File& folder)> close;
    };
    const ShortClose closes[] = {
        { "a new run in the same folder", [] (auto& recorder, const auto& folder) { recorder->setFolder (folder); } },
        { "another folder", [] (auto& recorder, const auto& folder) { recorder->setFolder (folder.getSiblingFile ("elsewhere")); } },
        { "another rate", [] (auto& recorder, const auto&) { recorder->setSampleRate (44100.0); } },
        { "the recorder stopping", [] (auto& recorder, const auto&) { recorder.reset(); } },
    };
    for (const auto& [name, close] : closes)
    {
        SCOPED_TRACE (name);
        const auto folder = home.getChildFile (name).getChildFile ("Quillon");
        auto recorder = std::make_unique<DiskRecorder>();
        recorder->setSampleRate (48000.0);
        recorder->setFolder (folder);
        ASSERT_TRUE (pushAndDrain (*recorder, 0, 48000));
        ASSERT_EQ (segmentFiles (folder).size(), 1);
        const auto file = segmentFiles (folder)[0];
        EXPECT_GE (file.getSize() + bytesPastEnd (file), 30 * 48000 * 6) << "the segment's space was not set aside";

        close (recorder, folder);
        // Taken after the request: the segment is closed by then.
        if (recorder != nullptr)
            ASSERT_TRUE (pushAndDrain (*recorder, 48000, 4800));
        EXPECT_LE (bytesPastEnd (file), bookkeepingBytes) << "the rest of the segment's space is still held";
        expectSegment (file, 48000.0, 24, 48000, 0);
    }
}
