// Disk faults while audio keeps arriving: a full disk, a folder that cannot be made or written, a
// folder deleted under the recorder. The queue keeps draining (pushAndDrain would fail otherwise),
// only the audio the fault itself swallows is lost, no empty files are left, the failing calls
// are repeated about once a second, and recording resumes by itself within a second of the cure.
// The recorder's status names the fault while it lasts and is cleared once writing resumes.
#include "PathCallCounter.h"
#include "RecorderTestSupport.h"
#include "support/ScopedTmpfs.h"
#include "support/StampReading.h"
#include "support/TestSignals.h"

#include <chrono>
#include <cmath>
#include <functional>
#include <sys/inotify.h>
#include <thread>
#include <unistd.h>

using namespace quillon;
using namespace quillon::test;

namespace
{
// Pushes 20-ms blocks of signature audio no faster than real time: it pauses at least 20 ms after
// every block and never catches up, so a stretch of D ms carries at most D / 20 + 1 blocks.
struct PacedFeed
{
    static constexpr int blockFrames = 960; // 20 ms at 48 kHz

    void pushBlock()
    {
        const auto block = signatureBlock (next, blockFrames);
        recorder.push (block.getReadPointer (0), block.getReadPointer (1), blockFrames);
        next += blockFrames;
        std::this_thread::sleep_for (std::chrono::milliseconds (20));
    }

    DiskRecorder& recorder;
    juce::int64 next = 0;
};

// Counts the files created in a folder, as a folder watcher sees them.
class CreationCounter
{
public:
    explicit CreationCounter (const juce::File& folder) : fd (inotify_init1 (IN_NONBLOCK))
    {
        if (fd >= 0)
            // Deletions too: inotify merges an event with an identical one still unread before it,
            // so a file made and removed again and again under one name would count once.
            inotify_add_watch (fd, folder.getFullPathName().toRawUTF8(), IN_CREATE | IN_DELETE);
    }
    ~CreationCounter()
    {
        if (fd >= 0)
            ::close (fd);
    }

    int count()
    {
        alignas (inotify_event) char events[4096];
        for (ssize_t got; (got = ::read (fd, events, sizeof (events))) > 0;)
            for (ssize_t at = 0; at < got;)
            {
                const auto* event = reinterpret_cast<const inotify_event*> (events + at);
                created += (event->mask & IN_CREATE) != 0 ? 1 : 0;
                at += (ssize_t) sizeof (inotify_event) + event->len;
            }
        return created;
    }

    bool watching() const { return fd >= 0; }

private:
    int fd;
    int created = 0;
};

// Audio from `feed` until the recorder has written a second and a half of what came after `cure`
// into the one file expected in `folder`: what it lost between the cure and its first frame must
// be at most a second of audio (and two blocks for the clock's millisecond steps and the feed's
// pace), and the file holds the signature without a gap from there to the end. The queue must be
// empty at the cure: frames the disk thread had not taken by then, however busy the machine, would
// go into the file too and start it before the cure.
void expectResumedWithinASecond (std::unique_ptr<DiskRecorder> recorder, PacedFeed& feed, juce::int64 cure,
                                 const juce::File& folder, int expectedFiles)
{
    ASSERT_TRUE (waitFor ([&] {
        feed.pushBlock();
        return segmentFiles (folder).size() == expectedFiles && feed.next > cure + 48000 * 3 / 2;
    }));
    ASSERT_TRUE (waitUntilDrained (*recorder));
    EXPECT_EQ (recorder->getStatus(), DiskRecorder::Status::recording);
    recorder.reset();

    const auto files = segmentFiles (folder);
    ASSERT_EQ (files.size(), expectedFiles);
    const auto resumed = readWithJuce (files.getLast());
    ASSERT_TRUE (resumed.has_value());
    ASSERT_GT (resumed->frames, 0);
    const auto first = firstSignatureFrame (*resumed);
    ::testing::Test::RecordProperty ("lostAfterCureMs", juce::String ((first - cure) / 48.0, 1).toStdString());
    EXPECT_GE (first, cure - PacedFeed::blockFrames);
    EXPECT_LE (first - cure, 48000 + 2 * PacedFeed::blockFrames) << (first - cure) / 48.0 << " ms lost";
    expectSegment (files.getLast(), 48000.0, 24, feed.next - first, first);
}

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
    EXPECT_EQ (full.getSize(), 104 + quillon::stampHeaderBytes + juceView->frames * 6) << "the header must count what is on disk";
    EXPECT_TRUE (readStampBothWays (full).has_value()) << "the repaired header lost the stamp";
    EXPECT_EQ (soxView->frames, juceView->frames);
    EXPECT_EQ (soxView->audio.getNumSamples(), juceView->frames);
    EXPECT_TRUE (holdsSignature (*juceView, 0));
    EXPECT_TRUE (holdsSignature (*soxView, 0));

    // Still full while audio arrives in real time: a new file is tried about once a second, not
    // once per chunk, and none is left behind.
    PacedFeed feed { recorder };
    {
        CreationCounter creations (folder);
        ASSERT_TRUE (creations.watching());
        const auto start = juce::Time::getMillisecondCounter();
        for (int block = 0; block < 150; ++block)
            feed.pushBlock();
        const auto elapsedMs = juce::Time::getMillisecondCounter() - start;
        EXPECT_LE (creations.count(), (int) (elapsedMs / 1000) + 2) << "in " << elapsedMs << " ms";
        EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles), 1) << "files were left behind";
    }
    EXPECT_EQ (recorder.getStatus(), DiskRecorder::Status::diskFull);

    // Room again, without anything else happening: what is taken from the queue later than a
    // second after that is recorded, without a gap, in a second file.
    ASSERT_TRUE (waitUntilDrained (recorder)); // see expectResumedWithinASecond
    ASSERT_TRUE (disk.remount (0, "size=16m"));
    expectResumedWithinASecond (std::move (owned), feed, feed.next, folder, 2);
    EXPECT_EQ (segmentFiles (folder)[0], full);
}

namespace
{
// A recording folder that cannot be used, and how the user mends it. The folder is `path` inside
// a tmpfs of the test's own (or, for the faults that need no mount, a plain folder).
struct UnusableFolder
{
    const char* name;
    const char* path;
    bool needsMount;
    std::function<bool (ScopedTmpfs& disk, const juce::File& folder)> cause, cure;
};

const UnusableFolder unusableFolders[] = {
    { "ReadOnlyFolder", "Quillon", true,
      [] (ScopedTmpfs& disk, const juce::File& folder) { return folder.createDirectory().wasOk() && disk.remount (MS_RDONLY, ""); },
      [] (ScopedTmpfs& disk, const juce::File&) { return disk.remount (0, ""); } },
    { "FolderToMakeOnAReadOnlyDisk", "Quillon", true,
      [] (ScopedTmpfs& disk, const juce::File&) { return disk.remount (MS_RDONLY, ""); },
      [] (ScopedTmpfs& disk, const juce::File&) { return disk.remount (0, ""); } },
    { "FileWhereTheFolderShouldBe", "Quillon", false,
      [] (ScopedTmpfs&, const juce::File& folder) { return folder.create().wasOk(); },
      [] (ScopedTmpfs&, const juce::File& folder) { return folder.deleteFile(); } },
    { "FileWhereAParentShouldBe", "Takes/Quillon", false,
      [] (ScopedTmpfs&, const juce::File& folder) { return folder.getParentDirectory().create().wasOk(); },
      [] (ScopedTmpfs&, const juce::File& folder) { return folder.getParentDirectory().deleteFile(); } },
};

void PrintTo (const UnusableFolder& fault, std::ostream* out)
{
    *out << fault.name;
}

class UnusableFolderTest : public ::testing::TestWithParam<UnusableFolder>
{
};
} // namespace

TEST_P (UnusableFolderTest, IsTriedAboutOnceASecondAndRecordingResumesWithinASecondOfTheCure)
{
    const auto& fault = GetParam();
    ScopedTmpfs disk (makeScratchFolder ("tmpfs"), "size=4m");
    if (fault.needsMount)
        SKIP_UNLESS_MOUNTED (disk);
    const auto folder = disk.folder.getChildFile (fault.path);
    ASSERT_TRUE (fault.cause (disk, folder));

    auto recorder = std::make_unique<DiskRecorder>();
    recorder->setSampleRate (48000.0);
    PacedFeed feed { *recorder };
    {
        PathCallCounter calls (disk.folder);
        recorder->setFolder (folder);
        const auto start = juce::Time::getMillisecondCounter();
        for (int block = 0; block < 150; ++block)
            feed.pushBlock();
        const auto elapsedMs = juce::Time::getMillisecondCounter() - start;
        const int tries = calls.mkdirCalls() + calls.openCalls();
        RecordProperty ("callsPerSecond", juce::String (tries * 1000.0 / elapsedMs, 1).toStdString());
        EXPECT_GE (tries, 1);
        // Each try fails at its first call; one try a second, and one more for the first.
        EXPECT_LE (tries, (int) (elapsedMs / 1000) + 2)
            << calls.mkdirCalls() << " mkdir and " << calls.openCalls() << " open calls in " << elapsedMs << " ms";
    }
    juce::Array<juce::File> written;
    disk.folder.findChildFiles (written, juce::File::findFiles, true, "*.wav");
    EXPECT_TRUE (written.isEmpty());
    EXPECT_EQ (recorder->getStatus(), DiskRecorder::Status::folderNotWritable);

    ASSERT_TRUE (waitUntilDrained (*recorder)); // see expectResumedWithinASecond
    ASSERT_TRUE (fault.cure (disk, folder));
    expectResumedWithinASecond (std::move (recorder), feed, feed.next, folder, 1);
}

INSTANTIATE_TEST_SUITE_P (DiskFaults, UnusableFolderTest, ::testing::ValuesIn (unusableFolders),
                          [] (const auto& info) { return std::string (info.param.name); });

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
