// The built-in manual on Windows: written into the shell's temporary folder, every line ending in
// CR LF, as a Windows browser or editor expects.
#include "editor/Manual.h"

#include <gtest/gtest.h>

TEST (WindowsManual, IsWrittenIntoTheShellsTemporaryFolderWithCrLfLineBreaks)
{
    const auto file = quillon::manualFile();
    ASSERT_EQ (file.getParentDirectory(), juce::File::getSpecialLocation (juce::File::tempDirectory));
    file.deleteFile();

    quillon::openManual();

    juce::MemoryBlock data;
    ASSERT_TRUE (file.loadFileAsData (data));
    const auto text = data.toString();
    EXPECT_EQ (text, juce::String (quillon::manualHtml).replace ("\n", "\r\n"));
    EXPECT_FALSE (text.replace ("\r\n", "").containsAnyOf ("\r\n")) << "a bare CR or LF";
}
