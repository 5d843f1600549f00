// The shell's open verb under Windows: what it is handed is opened with the program the shell
// associates with it, characters a command line would split on included; a missing file or no text
// is reported as a failure.
#include "platform/DesktopLauncher.h"
#include "support/ScratchFolders.h"
#include "support/Waiting.h"

#include <gtest/gtest.h>

using quillon::platform::openInDesktop;

TEST (WindowsDesktopLauncher, TheShellOpensTheFileItIsHandedWithItsAssociatedProgram)
{
    // A batch file is opened by running it; this one leaves a mark beside itself.
    const auto folder = quillon::test::makeScratchFolder ("launcher & co");
    const auto script = folder.getChildFile ("open me (1).bat");
    const auto mark = folder.getChildFile ("opened.txt");
    ASSERT_TRUE (script.replaceWithText ("@echo opened> \"%~dp0opened.txt\"\n"));

    EXPECT_TRUE (openInDesktop (script.getFullPathName()));
    EXPECT_TRUE (quillon::test::waitFor ([&] { return mark.loadFileAsString().trim() == "opened"; }));
}

TEST (WindowsDesktopLauncher, AMissingFileOrNoTextIsAFailure)
{
    EXPECT_FALSE (openInDesktop ({}));
    EXPECT_FALSE (openInDesktop (quillon::test::makeScratchFolder ("launcher").getChildFile ("missing.wav").getFullPathName()));
}
