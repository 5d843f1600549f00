// The shell's folders as the Windows build sees them, in a prefix whose user folders are real
// folders: the Music folder and the recordings that land there by default, the temporary folder
// and the clips written into it, and the folder test.
#include "export/ClipExport.h"
#include "platform/UserFolders.h"
#include "support/ProcessorHarness.h"
#include "support/WavReading.h"
#include "wav/ClipFolder.h"

#include <gtest/gtest.h>

#include <regex>
#include <stdlib.h>

using namespace quillon;
using namespace quillon::test;

namespace
{
juce::File profileFolder() { return juce::File (juce::SystemStats::getEnvironmentVariable ("USERPROFILE", {})); }

// Points the shell's temporary folder (TMP is read first) at a folder for the object's lifetime.
struct ScopedTemporaryFolder
{
    explicit ScopedTemporaryFolder (const juce::File& folder)
        : saved (juce::SystemStats::getEnvironmentVariable ("TMP", {}))
    {
        _wputenv_s (L"TMP", folder.getFullPathName().toWideCharPointer());
    }
    ~ScopedTemporaryFolder() { _wputenv_s (L"TMP", saved.toWideCharPointer()); }

    juce::String saved;
};

// A name with letters outside every ANSI code page, so only the wide-character calls find it.
const juce::String nonAsciiName = juce::CharPointer_UTF8 ("\xc3\x89t\xc3\xa9 \xce\xb4\xe2\x9c\x93 Quillon");

float signatureAt (int frame, int channel) { return signature (frame, channel); }
} // namespace

TEST (WindowsFolders, TheMusicFolderIsTheProfilesAndRecordingGoesThereByDefault)
{
    const auto music = quillon::platform::userMusicFolder();
    ASSERT_NE (profileFolder(), juce::File());
    EXPECT_EQ (music, profileFolder().getChildFile ("Music"));
    EXPECT_TRUE (quillon::platform::isExistingDirectory (music));

    QuillonProcessor processor;
    EXPECT_EQ (processor.recorder.getFolder(), music.getChildFile ("Quillon"));
}

TEST (WindowsFolders, ASegmentIsWrittenIntoTheMusicFolderAndReadsBack)
{
    const auto folder = quillon::platform::userMusicFolder().getChildFile ("Quillon");
    const bool folderWasThere = folder.isDirectory();
    const auto before = folder.findChildFiles (juce::File::findFiles, false, "*.wav");

    constexpr int frames = 72000; // 1.5 s at 48 kHz, within the first segment
    {
        ProcessorHarness h (48000.0, 30.0);
        h.captureSignature (frames);
    } // the recorder finishes the open file when its processor goes

    juce::Array<juce::File> made;
    for (const auto& f : folder.findChildFiles (juce::File::findFiles, false, "*.wav"))
        if (! before.contains (f))
            made.add (f);
    ASSERT_EQ (made.size(), 1);
    EXPECT_TRUE (std::regex_match (made[0].getFileName().toStdString(), std::regex ("Quillon_[0-9]{8}_[0-9]{6}(\\([0-9]+\\))?\\.wav")));

    const auto content = readWithJuce (made[0]);
    ASSERT_TRUE (content.has_value());
    EXPECT_EQ (content->channels, 2);
    EXPECT_EQ (content->rate, 48000.0);
    EXPECT_EQ (content->bits, 24);
    EXPECT_TRUE (framesMatch (content->audio, frames, signatureAt, 1.0001f / 8388608.0f));

    made[0].deleteFile();
    if (! folderWasThere)
        folder.deleteRecursively();
}

TEST (WindowsFolders, TheTemporaryFolderFollowsTheShellAndClipsLandInItsQuillonChild)
{
    const auto temporary = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile (nonAsciiName);
    ASSERT_TRUE (temporary.createDirectory());
    {
        const ScopedTemporaryFolder redirected (temporary);
        // The shell hands the folder back with a trailing separator; the product's is without.
        EXPECT_EQ (quillon::platform::userTempFolder().getFullPathName(), temporary.getFullPathName());
        EXPECT_EQ (quillon::clipFolder(), temporary.getChildFile ("Quillon"));

        ProcessorHarness h (48000.0, 4.0);
        h->autoTrim = false;
        h.captureSignature (6000);
        std::vector<juce::File> dragged;
        quillon::exportClip (*h, 1000, 5000, [&] (const juce::File& clip) { dragged.push_back (clip); });

        ASSERT_EQ (dragged.size(), 1u);
        EXPECT_EQ (dragged[0].getParentDirectory(), temporary.getChildFile ("Quillon"));
        const auto content = readWithJuce (dragged[0]);
        ASSERT_TRUE (content.has_value());
        EXPECT_TRUE (framesMatch (content->audio, 4000, [] (int k, int ch) { return signature (1000 + k, ch); }, 1.0001f / 8388608.0f));
    }
    temporary.deleteRecursively();
}

TEST (WindowsFolders, TheFolderTestTellsDirectoriesFromFilesAndMissingPaths)
{
    const auto base = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("folder-test");
    const auto wide = base.getChildFile (nonAsciiName);
    ASSERT_TRUE (wide.createDirectory());
    const auto file = base.getChildFile ("a.wav");
    ASSERT_TRUE (file.replaceWithText ("x"));

    struct Case
    {
        const char* what;
        juce::File path;
        bool isDirectory;
    };
    for (const auto& c : { Case { "a folder", base, true },
                           Case { "a folder with a non-ASCII name", wide, true },
                           Case { "a drive's root", juce::File ("C:\\"), true },
                           Case { "a file", file, false },
                           Case { "a missing folder", base.getChildFile ("missing"), false },
                           Case { "inside a file", file.getChildFile ("x"), false },
                           Case { "no path at all", juce::File(), false } })
        EXPECT_EQ (quillon::platform::isExistingDirectory (c.path), c.isDirectory) << c.what;

    base.deleteRecursively();
}
