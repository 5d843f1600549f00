#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <cstdlib>

#if JUCE_WINDOWS
    #include <stdlib.h>

namespace
{
// The shell's user folders come from the profile, not the environment, so the Windows tests run
// in a Wine prefix of their own; the temporary folder (TMP, which the shell reads first) is a
// fresh folder of this run.
juce::File isolateTemporaryFolder()
{
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getNonexistentChildFile ("quillon-test-temp", {}, false);
    if (! folder.createDirectory())
        std::abort();
    _wputenv_s (L"TMP", folder.getFullPathName().toWideCharPointer());
    _wputenv_s (L"TEMP", folder.getFullPathName().toWideCharPointer());
    return folder;
}
} // namespace
#else
    #include <unistd.h>

namespace
{
// Points HOME and the XDG folders at a fresh folder of this run, so the processor's default
// recording folder, the temporary folder and settings files all land in it.
void isolateUserFolders()
{
    char pattern[] = "/tmp/quillon-test-home-XXXXXX";
    const char* home = mkdtemp (pattern);
    if (home == nullptr)
        std::abort();
    setenv ("HOME", home, 1);
    const std::string base (home);
    setenv ("XDG_CONFIG_HOME", (base + "/.config").c_str(), 1);
    setenv ("XDG_CACHE_HOME", (base + "/.cache").c_str(), 1);
    setenv ("XDG_DATA_HOME", (base + "/.local/share").c_str(), 1);
}
} // namespace
#endif

int main (int argc, char** argv)
{
#if JUCE_WINDOWS
    const auto temporary = isolateTemporaryFolder();
#else
    isolateUserFolders();
#endif
    ::testing::InitGoogleTest (&argc, argv);
    const juce::ScopedJuceInitialiser_GUI framework;
    const int result = RUN_ALL_TESTS();
#if JUCE_WINDOWS
    temporary.deleteRecursively();
#else
    juce::File (juce::SystemStats::getEnvironmentVariable ("HOME", {})).deleteRecursively();
#endif
    return result;
}
