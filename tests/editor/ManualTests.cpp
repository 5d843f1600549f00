// The built-in manual written to the user's temporary folder and opened in the browser.
#include "editor/Manual.h"
#include "support/FakeOpener.h"
#include "support/ScopedEnvironment.h"
#include "support/ScratchFolders.h"

#include <gtest/gtest.h>

using namespace quillon::test;

namespace
{
juce::File home() { return scratchHome(); }

std::string contentOf (const juce::File& file)
{
    juce::MemoryBlock data;
    // The result is not checked: a file that can't be read gives an empty string, which the
    // comparisons then reject.
    file.loadFileAsData (data);
    return data.toString().toStdString();
}
} // namespace

TEST (Manual, IsWrittenWithCrLfLineBreaksAndOpenedAsAFileAddressAndRecreatedAfterDeletion)
{
    FakeOpener opener (home());
    const auto file = home().getChildFile (".cache").getChildFile ("Quillon_Manual.html");
    ASSERT_EQ (quillon::manualFile(), file);

    // The first round ends by deleting the file, so the second passes only if openManual writes it
    // again.
    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE (round);
        quillon::openManual();
        ASSERT_TRUE (opener.waitForRun());
        EXPECT_EQ (opener.arguments().joinIntoString ("|"), "file://" + file.getFullPathName());

        const auto text = contentOf (file);
        EXPECT_EQ (text, juce::String (quillon::manualHtml).replace ("\n", "\r\n").toStdString());
        juce::StringArray lines;
        // Each CR and each LF splits on its own, so "a\r\nb" gives "a", "" and "b"; the empty
        // pieces go before the count.
        lines.addTokens (juce::String (text), "\r\n", {});
        lines.removeEmptyStrings (false);
        EXPECT_EQ (lines.size(), 17);
        EXPECT_EQ (juce::String (text).replace ("\r\n", "").containsAnyOf ("\r\n"), false);
        EXPECT_EQ (text.rfind ("<!doctype html><meta charset=\"utf-8\"><title>Quillon Manual</title>\r\n", 0), 0u);
        const std::string last = "\r\n<h2>Auto Trim</h2><p>Removes silence (below -60 dBFS) at both ends of a dragged clip.</p>";
        // A shorter text would make the unsigned subtraction below wrap, and substr would throw.
        ASSERT_GE (text.size(), last.size());
        EXPECT_EQ (text.substr (text.size() - last.size()), last);
        for (const char c : text)
            EXPECT_LT ((unsigned char) c, 0x80u);

        opener.release();
        ASSERT_TRUE (file.deleteFile());
    }
}

TEST (Manual, WithoutATemporaryFolderNothingIsWrittenOrOpened)
{
    FakeOpener opener (home());
    {
        const ScopedEnvironment noCache ("XDG_CACHE_HOME", nullptr), noHome ("HOME", nullptr);
        EXPECT_EQ (quillon::manualFile(), juce::File());
        quillon::openManual();
    }
    // A file name joined to an empty folder path could end up in the root or in the working
    // directory, so both are checked.
    EXPECT_FALSE (juce::File ("/Quillon_Manual.html").exists());
    EXPECT_FALSE (juce::File::getCurrentWorkingDirectory().getChildFile ("Quillon_Manual.html").exists());
}
