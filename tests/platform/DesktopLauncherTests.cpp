#include "platform/DesktopLauncher.h"
#include "support/FakeOpener.h"
#include "support/ScratchFolders.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <sys/wait.h>

using quillon::platform::openInDesktop;
using quillon::test::FakeOpener;

namespace
{
// True when this process has no child at all, running or waiting to be reaped.
bool hasNoChildren()
{
    int status = 0;
    return waitpid (-1, &status, WNOHANG) < 0 && errno == ECHILD;
}
} // namespace

TEST (DesktopLauncher, TheOpenerGetsTheTextAsOneArgumentAndNoShellRunsAnyOfIt)
{
    const auto dir = quillon::test::makeScratchFolder ("launcher");
    FakeOpener opener (dir);
    const auto marker = [&] (int n) { return dir.getChildFile ("marker" + juce::String (n)); };
    const auto touch = [&] (int n) { return "touch '" + marker (n).getFullPathName() + "'"; };

    const juce::String folder = dir.getFullPathName() + "/Takes $(" + touch (1) + ") `" + touch (2) + "` \"quoted\" 'single' ; "
        + touch (3) + " | & < > * ?";
    const juce::String address = "https://example.org/a?q=$(" + touch (4) + ")&b=`" + touch (5) + "`&c=\"x\"'y'#" + touch (6);
    const juce::String spaced = "  leading and trailing spaces  ";
    for (const auto& text : { folder, address, spaced })
    {
        SCOPED_TRACE (text);
        ASSERT_TRUE (openInDesktop (text));
        // The launcher is back while the opener still runs, and has left no child behind.
        EXPECT_TRUE (hasNoChildren());
        ASSERT_TRUE (opener.waitForRun());
        EXPECT_FALSE (opener.hasFinished());
        const auto arguments = opener.arguments();
        EXPECT_EQ (arguments.size(), 1);
        EXPECT_EQ (arguments[0].toStdString(), text.toStdString());
        // None of this process's streams: nothing it prints reaches the host's terminal or log.
        EXPECT_EQ (opener.streams(), juce::StringArray ({ "/dev/null", "/dev/null", "/dev/null" }));
        opener.release();
    }
    for (int n = 1; n <= 6; ++n)
        EXPECT_FALSE (marker (n).exists()) << n;
}

TEST (DesktopLauncher, NothingToOpenOrNoOpenerReportsFailure)
{
    const auto dir = quillon::test::makeScratchFolder ("launcher");
    {
        FakeOpener opener (dir);
        EXPECT_FALSE (openInDesktop ({}));
    }
    // Only absolute PATH entries count: an opener in the working folder is never started.
    FakeOpener stray (dir);
    const auto previous = juce::File::getCurrentWorkingDirectory();
    dir.setAsCurrentWorkingDirectory();
    setenv ("PATH", ".:opener-bin:", 1);
    EXPECT_FALSE (openInDesktop ("/tmp"));
    previous.setAsCurrentWorkingDirectory();
    EXPECT_TRUE (hasNoChildren());
}
