#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <cstdlib>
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

int main (int argc, char** argv)
{
    isolateUserFolders();
    ::testing::InitGoogleTest (&argc, argv);
    const juce::ScopedJuceInitialiser_GUI framework;
    const int result = RUN_ALL_TESTS();
    juce::File (juce::SystemStats::getEnvironmentVariable ("HOME", {})).deleteRecursively();
    return result;
}
