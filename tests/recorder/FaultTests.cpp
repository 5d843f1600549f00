// Disk faults while audio keeps arriving: a full disk, a read-only folder, a folder deleted under
// the recorder. The queue keeps draining (pushAndDrain would fail otherwise), only the audio the
// fault itself swallows is lost, no empty files are left, and recording resumes by itself.
#include "RecorderTestSupport.h"
#include "support/ScopedTmpfs.h"
#include "support/TestSignals.h"

using namespace quillon::test;

namespace
{
#define SKIP_UNLESS_MOUNTED(fs) \
    if (! (fs).mounted)         \
    GTEST_SKIP() << "cannot mount a tmpfs here (" << (fs).error << "); run as root to test this fault"
} // namespace

TEST (DiskFaults, AFullDiskKeepsWhatFitsInAConsistentFileAndRecordingResumesWhenThereIsRoom)
{
    ScopedTmpfs disk (makeScratchFolder ("tmpfs"), "size=1m");
    SKIP_UNLESS_MOUNTED (disk);
    const auto folder = disk.folder.getChildFile ("Quillon");

    auto owned = std::make_unique<DiskRecorder>();
    auto& recorder = *owned;
    recorder.setSampleRate (48000.0);
    recorder.setFolder (folder);
    // Six seconds of 24-bit stereo at 48 kHz are 1.7 MB: the disk is full after about 3.6.
    ASSERT_TRUE (pushAndDrain (recorder, 0, 6 * 48000));

    auto files = segmentFiles (folder);
    ASSERT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles), 1) << "files were left behind";
    ASSERT_EQ (files.size(), 1);
    const auto full = files[0];
    const auto juceView = readWithJuce (full);
    const auto soxView = readWithSox (full);
    ASSERT_TRUE (juceView.has_value()) << "the framework's reader refuses the file";
    ASSERT_TRUE (soxView.has_value()) << "sox refuses the file";
    EXPECT_GT (juceView->frames, 3 * 48000);
    EXPECT_LT (juceView->frames, 4 * 48000);
    EXPECT_EQ (full.getSize(), 104 + juceView->frames * 6) << "the header must count what is on disk";
    EXPECT_EQ (soxView->frames, juceView->frames);
    EXPECT_EQ (soxView->audio.getNumSamples(), juceView->frames);
    EXPECT_TRUE (holdsSignature (*juceView, 0));
    EXPECT_TRUE (holdsSignature (*soxView, 0));

    // Room again, without anything else happening: the next audio is recorded whole.
    ASSERT_TRUE (disk.remount (0, "size=16m"));
    ASSERT_TRUE (pushAndDrain (recorder, 500000, 2 * 48000));
    owned.reset();

    files = segmentFiles (folder);
    ASSERT_EQ (files.size(), 2);
    EXPECT_EQ (files[0], full);
    expectSegment (files[1], 48000.0, 24, 2 * 48000, 500000);
}

TEST (DiskFaults, AReadOnlyFolderGetsNoFilesAndRecordingResumesOnceItIsWritable)
{
    ScopedTmpfs disk (makeScratchFolder ("tmpfs"), "size=4m");
    SKIP_UNLESS_MOUNTED (disk);
    const auto folder = disk.folder.getChildFile ("Quillon");
    ASSERT_TRUE (folder.createDirectory());
    ASSERT_TRUE (disk.remount (MS_RDONLY, ""));

    {
        DiskRecorder recorder;
        recorder.setSampleRate (48000.0);
        recorder.setFolder (folder);
        ASSERT_TRUE (pushAndDrain (recorder, 0, 48000));
        EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles), 0);

        ASSERT_TRUE (disk.remount (0, ""));
        ASSERT_TRUE (pushAndDrain (recorder, 48000, 48000));
    }

    const auto files = segmentFiles (folder);
    ASSERT_EQ (files.size(), 1);
    expectSegment (files[0], 48000.0, 24, 48000, 48000);
}

TEST (DiskFaults, AFolderDeletedWhileRecordingIsRecreatedForTheNextAudio)
{
    const auto folder = makeScratchFolder ("deleted").getChildFile ("Quillon");
    {
        DiskRecorder recorder;
        recorder.setSampleRate (48000.0);
        recorder.setFolder (folder);
        ASSERT_TRUE (pushAndDrain (recorder, 0, 48000));
        ASSERT_EQ (segmentFiles (folder).size(), 1);

        ASSERT_TRUE (folder.deleteRecursively());
        ASSERT_TRUE (pushAndDrain (recorder, 48000, 48000));
    }

    const auto files = segmentFiles (folder);
    ASSERT_EQ (files.size(), 1);
    expectSegment (files[0], 48000.0, 24, 48000, 48000);
}
