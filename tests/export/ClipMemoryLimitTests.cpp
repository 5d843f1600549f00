// A long clip is read out of the loop a piece at a time: exporting it needs no clip-sized memory.
#include "export/ClipExport.h"
#include "support/AddressSpaceLimit.h"
#include "support/ProcessorHarness.h"
#include "support/WavReading.h"

#include <gtest/gtest.h>

#include <vector>

using namespace quillon::test;

TEST (ClipMemoryLimit, AClipLongerThanTheMemoryLeftIsExportedWhole)
{
    ProcessorHarness h (48000.0, 120.0); // 46 MB of loop
    h->autoTrim = false;
    h->recorder.bitDepth = 32;
    h.captureSignature (h.loopLength(), 8192);
    std::vector<juce::File> dragged;
    {
        const AddressSpaceLimit limit (16 << 20);
        ASSERT_TRUE (limit.applied);
        quillon::exportClip (*h, 0, h.loopLength(), [&] (const juce::File& clip) { dragged.push_back (clip); });
    }

    ASSERT_EQ (dragged.size(), 1u);
    const auto content = readWithJuce (dragged[0]);
    ASSERT_TRUE (content.has_value());
    EXPECT_TRUE (framesMatch (content->audio, h.loopLength(), [] (int k, int ch) { return signature (k, ch); }, 0.0f));
}
