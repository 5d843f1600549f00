#include "support/UserFolderIsolation.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <cstdlib>

int main (int argc, char** argv)
{
    const quillon::test::ScopedUserFolders userFolders ("quillon-test-home");
#ifndef _WIN32
    // The editor's news feed asks the maker's service over the internet: in tests every such
    // request goes to a closed port of this machine and fails at once, while the tests' own
    // servers on 127.0.0.1 are reached directly. Programs the tests start inherit this.
    setenv ("all_proxy", "http://127.0.0.1:9", 1);
    setenv ("no_proxy", "127.0.0.1,localhost", 1);
#endif
    ::testing::InitGoogleTest (&argc, argv);
    const juce::ScopedJuceInitialiser_GUI framework;
    return RUN_ALL_TESTS();
}
