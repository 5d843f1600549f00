// Exports that cannot complete end silently: no drag, and nothing left that could pass for a clip.
#include "ExportFixture.h"
#include "support/ScopedEnvironment.h"
#include "support/ScopedTmpfs.h"

using namespace quillon::test;

namespace
{
TEST_F (ExportFixture, ABitDepthWithoutAWavWriterLeavesNoFile)
{
    h.captureSignature (5000);
    for (const int bitDepth : { 20, 0, -24, 64 })
    {
        h->recorder.bitDepth = bitDepth;
        exportSelection (0, 5000);
        EXPECT_TRUE (dragged.empty()) << bitDepth;
        EXPECT_TRUE (clipFiles().isEmpty()) << bitDepth;
    }
}

TEST_F (ExportFixture, AClipThatDoesNotFitOnTheDiskIsDeletedAndNotDragged)
{
    const auto home = juce::File (juce::SystemStats::getEnvironmentVariable ("HOME", {}));
    const ScopedTmpfs disk (home.getChildFile ("small-disk"), "size=64k");
    if (! disk.mounted)
        GTEST_SKIP() << "cannot mount a tmpfs here (needs root and mount permission), so no full disk to test with";
    const ScopedEnvironment temporaryFolder ("XDG_CACHE_HOME", disk.folder.getFullPathName().toRawUTF8());
    h->autoTrim = false;
    h.captureSignature (loopFrames);

    // A small clip fits: the folder on the small disk works.
    exportSelection (0, 1000);
    const auto small = theOneDraggedClip (dragged);
    ASSERT_TRUE (small.isAChildOf (disk.folder));

    // 24-bit clips of 72 kB and 144 kB. The stream hands the file system 24 kB at a time and the
    // last piece of the shorter clip only when the file is completed, where a short write goes
    // unreported; the longer clip fails inside the writes.
    for (const int frames : { 12288, loopFrames })
    {
        exportSelection (0, frames);
        EXPECT_EQ (dragged.size(), 1u) << frames;
        const auto left = clipFiles();
        ASSERT_EQ (left.size(), 1) << frames;
        EXPECT_EQ (left[0], small);
    }
}

TEST_F (ExportFixture, NoTemporaryFolderMeansNoExport)
{
    h.captureSignature (5000);
    const bool rootHadOne = juce::File ("/Quillon").exists();
    const ScopedEnvironment cache ("XDG_CACHE_HOME", nullptr);
    const ScopedEnvironment home ("HOME", "not/absolute");
    ASSERT_EQ (quillon::clipFolder(), juce::File());

    exportSelection (0, 5000);

    EXPECT_TRUE (dragged.empty());
    if (! rootHadOne)
        EXPECT_FALSE (juce::File ("/Quillon").exists());
}
} // namespace
