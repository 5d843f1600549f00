/*
 * Checks the folders that the platform layer derives from the environment, and the recording
 * folder a new processor takes from them. Expected paths are built from the HOME the process runs
 * with, while scoped overrides replace or remove variables for part of a test. An override must be
 * in place before the folder is asked for or the processor is built. An empty juce::File stands
 * for "no such folder".
 */
#include "platform/UserFolders.h"
#include "plugin/QuillonProcessor.h"
#include "support/ScopedEnvironment.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace quillon;

using quillon::test::ScopedEnvironment;

namespace
{
// Reads the variable at each call, so it gives a usable folder only while HOME is set.
juce::File home() { return juce::File (juce::SystemStats::getEnvironmentVariable ("HOME", {})); }
} // namespace

TEST (UserFolders, MusicFolderAndTheDefaultRecordingFolderLiveInTheUsersHome)
{
    EXPECT_EQ (quillon::platform::userMusicFolder(), home().getChildFile ("Music"));

    QuillonProcessor processor;
    EXPECT_EQ (processor.recorder.getFolder(), home().getChildFile ("Music").getChildFile ("Quillon"));
}

TEST (UserFolders, WithoutAHomeThereIsNoMusicFolderAndRecordingStartsOff)
{
    const ScopedEnvironment noHome ("HOME", nullptr);
    EXPECT_EQ (quillon::platform::userMusicFolder(), juce::File());

    // Built after HOME is removed, so its recorder has no default folder to take.
    QuillonProcessor processor;
    EXPECT_EQ (processor.recorder.getFolder(), juce::File());
}

TEST (UserFolders, TemporaryFolderIsTheUsersOwnAndExists)
{
    // The test does not create this folder itself: asking for the temporary folder has to.
    const auto cache = home().getChildFile ("private-cache");
    {
        const ScopedEnvironment xdg ("XDG_CACHE_HOME", cache.getFullPathName().toRawUTF8());
        EXPECT_EQ (quillon::platform::userTempFolder(), cache);
        EXPECT_TRUE (cache.isDirectory());
    }
    {
        // A relative XDG path is not to be trusted: the cache folder under HOME stands in.
        const ScopedEnvironment relative ("XDG_CACHE_HOME", "relative/cache");
        EXPECT_EQ (quillon::platform::userTempFolder(), home().getChildFile (".cache"));
    }
    // Both variables have to go, since either one alone still yields a folder.
    const ScopedEnvironment noHome ("HOME", nullptr);
    const ScopedEnvironment noXdg ("XDG_CACHE_HOME", nullptr);
    EXPECT_EQ (quillon::platform::userTempFolder(), juce::File());
}

TEST (UserFolders, ExistingDirectoryTest)
{
    const auto folder = home().getChildFile ("exists");
    ASSERT_TRUE (folder.createDirectory());
    const auto file = folder.getChildFile ("a.wav");
    ASSERT_TRUE (file.replaceWithText ("x"));

    EXPECT_TRUE (quillon::platform::isExistingDirectory (folder));
    // The file exists, so a mere check for existence would wrongly pass it.
    EXPECT_FALSE (quillon::platform::isExistingDirectory (file));
    EXPECT_FALSE (quillon::platform::isExistingDirectory (folder.getChildFile ("missing")));
    EXPECT_FALSE (quillon::platform::isExistingDirectory (juce::File()));
}
