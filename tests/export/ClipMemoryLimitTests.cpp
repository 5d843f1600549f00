// A clip too long for the memory left ends the export silently.
#include "export/ClipExport.h"
#include "export/ClipFile.h"
#include "support/AddressSpaceLimit.h"
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

#include <vector>

using namespace quillon::test;

namespace
{
class LongLoop : public ::testing::Test
{
protected:
    ProcessorHarness h { 48000.0, 120.0 }; // 46 MB of loop
    std::vector<juce::File> dragged;

    void exportWholeLoop()
    {
        quillon::exportClip (*h, 0, h.loopLength(), [this] (const juce::File& clip) { dragged.push_back (clip); });
    }
};

TEST_F (LongLoop, AClipThatCannotBeAllocatedEndsTheExport)
{
    h.captureSignature (h.loopLength(), 8192);
    {
        const AddressSpaceLimit limit (16 << 20);
        ASSERT_TRUE (limit.applied);
        exportWholeLoop();
        EXPECT_TRUE (dragged.empty());
        EXPECT_FALSE (quillon::clipFolder().exists());
    }

    // With memory back the same export goes through.
    exportWholeLoop();
    EXPECT_EQ (dragged.size(), 1u);
}
} // namespace
