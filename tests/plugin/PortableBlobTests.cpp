// The blob is the same bytes on every platform the product is built for: a project saved on one
// opens on another. The reference is the seed blob of the fuzz corpus, which the Linux build wrote.
#include "StateTestSupport.h"

#include <gtest/gtest.h>

using namespace quillon;
using namespace quillon::test;

TEST (PortableBlob, EveryChangedSettingWithRecordingOffSavesTheStoredBytes)
{
    // The folder is a native path and so differs between systems; with recording off it is empty.
    auto settings = settingsTree (&SettingRow::changed);
    settings.setProperty ("folder", "", nullptr);
    QuillonProcessor p;
    storeSettings (p, settings);

    juce::MemoryBlock reference;
    ASSERT_TRUE (juce::File (QUILLON_SEED_CORPUS).getChildFile ("recording-off").loadFileAsData (reference));
    EXPECT_EQ (saveState (p), reference);

    // And it restores into a processor of this build as the same settings.
    QuillonProcessor copy;
    restoreState (copy, reference);
    ASSERT_TRUE (pumpUntil ([&] { return copy.duration.load() == (double) settings["duration"]; }));
    EXPECT_EQ (saveState (copy), reference);
}
