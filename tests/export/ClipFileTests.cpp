// Where clip files go and what they are called.
#include "ExportFixture.h"
#include "platform/UserFolders.h"

#include <regex>

using namespace quillon::test;

namespace
{
// Exports through the fixture and checks the folder and names of the files collected in dragged.
// The naming test reads the clock before and after three exports, since their names can be
// predicted only when both readings agree.
juce::String stampNow() { return juce::Time::getCurrentTime().formatted ("%Y%m%d_%H%M%S"); }

TEST_F (ExportFixture, TheClipFolderIsCreatedOnTheFirstExport)
{
    h.captureSignature (5000);
    const auto folder = quillon::platform::userTempFolder().getChildFile ("Quillon");
    ASSERT_EQ (quillon::clipFolder(), folder);
    // Removed first, so that the folder found afterwards can only come from the export.
    folder.deleteRecursively();
    ASSERT_FALSE (folder.exists());

    exportSelection (0, 5000);

    EXPECT_TRUE (folder.isDirectory());
    EXPECT_EQ (theOneDraggedClip (dragged).getParentDirectory(), folder);
}

TEST_F (ExportFixture, ClipsOfOneSecondAreNumberedInBrackets)
{
    h->autoTrim = false;
    h.captureSignature (5000);

    // Three exports take a few milliseconds; try again when they happen to span a second.
    juce::String stamp;
    for (int attempt = 0; attempt < 5 && stamp.isEmpty(); ++attempt)
    {
        // A failed attempt leaves three entries and their files; both go, so the count of 3 below
        // covers the last attempt alone.
        dragged.clear();
        quillon::clipFolder().deleteRecursively();
        const auto before = stampNow();
        for (int i = 0; i < 3; ++i)
            exportSelection (1000, 4000);
        // Readings ending in 59 and then 00 leave stamp empty, and the loop tries again.
        if (stampNow() == before)
            stamp = before;
    }
    ASSERT_TRUE (stamp.isNotEmpty()) << "no three exports within one second";
    ASSERT_TRUE (std::regex_match (stamp.toStdString(), std::regex ("[0-9]{8}_[0-9]{6}")));

    ASSERT_EQ (dragged.size(), 3u);
    EXPECT_EQ (dragged[0].getFileName(), "Quillon_" + stamp + ".wav");
    EXPECT_EQ (dragged[1].getFileName(), "Quillon_" + stamp + "(2).wav");
    EXPECT_EQ (dragged[2].getFileName(), "Quillon_" + stamp + "(3).wav");
    for (const auto& clip : dragged)
    {
        const auto content = readWithJuce (clip);
        ASSERT_TRUE (content.has_value()) << clip.getFileName();
        // 4000 - 1000 frames, as the silence trim is off.
        EXPECT_EQ (content->audio.getNumSamples(), 3000) << clip.getFileName();
    }
}
} // namespace
