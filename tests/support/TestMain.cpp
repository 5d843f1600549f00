/*
 * Runs all tests with the user folders redirected before the framework starts and deleted after it
 * shuts down.
 */
#include "support/UserFolderIsolation.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

int main (int argc, char** argv)
{
    const quillon::test::ScopedUserFolders userFolders ("quillon-test-home");
    ::testing::InitGoogleTest (&argc, argv);
    const juce::ScopedJuceInitialiser_GUI framework;
    return RUN_ALL_TESTS();
}
