// Exports that cannot complete end silently: no drag, and nothing left that could pass for a clip.
#include "ExportFixture.h"

#include <cstdlib>
#include <optional>
#include <string>
#include <sys/mount.h>

using namespace quillon::test;

namespace
{
// Sets an environment variable (or removes it, for nullptr) for the lifetime of the object.
struct ScopedEnvironment
{
    ScopedEnvironment (const char* variable, const char* value) : name (variable)
    {
        if (const char* old = std::getenv (variable))
            saved = old;
        value != nullptr ? setenv (variable, value, 1) : unsetenv (variable);
    }
    ~ScopedEnvironment() { saved.has_value() ? setenv (name, saved->c_str(), 1) : unsetenv (name); }

    const char* name;
    std::optional<std::string> saved;
};

// A tmpfs of the given size mounted on `folder` (needs root): a disk that genuinely fills up.
struct SmallDisk
{
    SmallDisk (const juce::File& where, const char* options) : folder (where)
    {
        folder.createDirectory();
        mounted = mount ("tmpfs", folder.getFullPathName().toRawUTF8(), "tmpfs", 0, options) == 0;
    }
    ~SmallDisk()
    {
        if (mounted)
            umount2 (folder.getFullPathName().toRawUTF8(), MNT_DETACH);
    }

    juce::File folder;
    bool mounted = false;
};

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
    const SmallDisk disk (home.getChildFile ("small-disk"), "size=64k");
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
