// Which files the retention pass deletes, and when the disk thread runs it.
#include "RecorderTestSupport.h"
#include "recorder/RetentionPass.h"

#include <limits>

using namespace quillon;
using namespace quillon::test;

namespace
{
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
constexpr double infinite = std::numeric_limits<double>::infinity();
constexpr juce::int64 minutes = 60 * 1000;

struct Row
{
    const char* path; // a trailing '/' makes a folder
    juce::int64 ageMs;
    double keepMinutes;
    bool deleted;
    bool open = false; // passed as the segment being written
};

// Creates the file (or folder) with the given age.
juce::File plant (const juce::File& folder, const juce::String& path, juce::int64 ageMs, juce::int64 nowMs)
{
    const bool isFolder = path.endsWithChar ('/');
    auto item = folder.getChildFile (path.trimCharactersAtEnd ("/"));
    if (isFolder)
        item.createDirectory();
    else
    {
        item.getParentDirectory().createDirectory();
        item.replaceWithText ("x");
    }
    item.setLastModificationTime (juce::Time (nowMs - ageMs));
    return item;
}
} // namespace

TEST (RetentionPass, DeletesOnlyOldFilesWithThePrefixDirectlyInTheFolder)
{
    const Row rows[] = {
        { "Quillon_20260101_000000.wav", 10 * minutes + 1000, 10.0, true },
        { "Quillon_20260101_000001.wav", 10 * minutes - 1000, 10.0, false },
        { "Quillon_old.wav", 10 * minutes + 1000, 10.0, true },
        { "Quillon_20260101_000002(2).wav", 11 * minutes, 10.0, true },
        { "Take_old.wav", 3 * 24 * 60 * minutes, 10.0, false },
        { "Quillon_notes.txt", 3 * 24 * 60 * minutes, 10.0, false },
        { "Quillon_old.wav.bak", 3 * 24 * 60 * minutes, 10.0, false },
        { "QUILLON_OLD.wav", 3 * 24 * 60 * minutes, 10.0, false },
        { "quillon_old.wav", 3 * 24 * 60 * minutes, 10.0, false },
        // Letter case counts where file names are case-sensitive; elsewhere only the prefix does.
        { "Quillon_take.WAV", 3 * 24 * 60 * minutes, 10.0, ! juce::File::areFileNamesCaseSensitive() },
        { "quillon_notes.wav", 3 * 24 * 60 * minutes, 10.0, false },
        { "sub/Quillon_20260101_000000.wav", 3 * 24 * 60 * minutes, 10.0, false },
        { "Quillon_folder.wav/", 3 * 24 * 60 * minutes, 10.0, false },
        { "Quillon_open.wav", 3 * 24 * 60 * minutes, 10.0, false, true },
        // The keep time: a lowered one reaches younger files; one that is not a number, infinite
        // either way, zero or negative deletes nothing; absurd large ones saturate.
        { "Quillon_a.wav", 30 * minutes, 60.0, false },
        { "Quillon_b.wav", 30 * minutes, 5.0, true },
        { "Quillon_c.wav", 3 * 24 * 60 * minutes, notANumber, false },
        { "Quillon_d.wav", 3 * 24 * 60 * minutes, infinite, false },
        { "Quillon_e.wav", 3 * 24 * 60 * minutes, -infinite, false },
        { "Quillon_f.wav", 3 * 24 * 60 * minutes, 1.0e300, false },
        { "Quillon_g.wav", 1000, -1.0e300, false },
        { "Quillon_h.wav", 1000, 0.0, false },
        { "Quillon_i.wav", 1000, -1.0, false },
        { "Quillon_j.wav", 2000, 1.0 / 60.0, true }, // one second
    };

    const auto now = juce::Time::currentTimeMillis();
    for (const auto& row : rows)
    {
        SCOPED_TRACE (juce::String (row.path) + " keep " + juce::String (row.keepMinutes));
        const auto folder = makeScratchFolder ("retention");
        const auto item = plant (folder, row.path, row.ageMs, now);
        quillon::pruneSegmentFiles (folder, row.keepMinutes, now, row.open ? item : juce::File());
        EXPECT_EQ (! item.exists(), row.deleted);
    }
}

TEST (RetentionPass, RunsEveryFewSecondsOnTheCurrentFolderOnlyAndSparesTheOpenSegment)
{
    // Three recorders side by side, so their passes overlap in time: one keeps recording, one
    // moves to another folder, one switches recording off.
    const auto now = juce::Time::currentTimeMillis();
    const auto kept = makeScratchFolder ("kept");
    const auto left = makeScratchFolder ("left");
    const auto moved = makeScratchFolder ("moved");
    const auto off = makeScratchFolder ("off");
    const auto keptOld = plant (kept, "Quillon_old.wav", 90 * minutes, now);
    const auto keptYounger = plant (kept, "Quillon_younger.wav", 30 * minutes, now);
    const auto leftFirst = plant (left, "Quillon_first.wav", 90 * minutes, now);
    const auto movedOld = plant (moved, "Quillon_old.wav", 90 * minutes, now);
    const auto offFirst = plant (off, "Quillon_first.wav", 90 * minutes, now);

    DiskRecorder recording, moving, stopping;
    recording.keepMinutes = 60.0;
    recording.setFolder (kept);
    moving.setFolder (left);
    stopping.setFolder (off);

    // An open segment whose last write looks hours old, as after a long pause in capture.
    ASSERT_TRUE (pushSignature (recording, 0, 5000));
    ASSERT_TRUE (waitFor ([&] { return segmentFiles (kept).size() == 3; }));
    juce::File open;
    for (const auto& f : segmentFiles (kept))
        if (f != keptOld && f != keptYounger)
            open = f;
    ASSERT_TRUE (waitFor ([&] { const auto v = readWithJuce (open); return v && v->frames == 5000; }, 3000));
    open.setLastModificationTime (juce::Time (now - 120 * minutes));

    ASSERT_TRUE (waitFor ([&] { return ! keptOld.exists() && ! leftFirst.exists() && ! offFirst.exists(); }, 8000))
        << "no pass within eight seconds";
    EXPECT_TRUE (keptYounger.exists());
    EXPECT_TRUE (open.exists()) << "the segment being written was deleted";

    moving.setFolder (moved);
    stopping.setFolder ({});
    // Audio pushed after a request is taken only once the request is adopted.
    for (auto* r : { &moving, &stopping })
    {
        ASSERT_TRUE (pushAndDrain (*r, 0, 100));
    }
    const auto leftLater = plant (left, "Quillon_later.wav", 90 * minutes, now);
    const auto offLater = plant (off, "Quillon_later.wav", 90 * minutes, now);
    recording.keepMinutes = 10.0;

    ASSERT_TRUE (waitFor ([&] { return ! keptYounger.exists() && ! movedOld.exists(); }, 8000))
        << "the lowered keep time or the new folder was not pruned within eight seconds";
    EXPECT_TRUE (open.exists());
    EXPECT_TRUE (leftLater.exists()) << "the folder left behind is still pruned";
    // The three threads started together and tick on the same five-second beat, so the one that
    // stopped recording has reached its second tick by now as well.
    juce::Thread::sleep (500);
    EXPECT_TRUE (offLater.exists()) << "recording off, yet files were deleted";
}
