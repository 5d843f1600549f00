// A process recording into segment files is killed outright in the middle of a segment: what it
// leaves must be valid WAV files that hold everything pushed except at most the last second, and
// the next recorder to record into the folder makes their headers count all the audio they hold
// and gives back the space set aside for the rest of their segments, leaving alone the segment
// that another living recorder is still writing.
#include "RecorderTestSupport.h"
#include "support/StampReading.h"

using namespace quillon;
using namespace quillon::test;

namespace
{
// Reads the child's reports until it has pushed at least `frames`; the count it reported last.
juce::int64 waitUntilPushed (juce::ChildProcess& child, juce::int64 frames)
{
    juce::int64 pushed = 0;
    while (pushed < frames)
    {
        juce::int64 report = 0;
        if (child.readProcessOutput (&report, sizeof (report)) != (int) sizeof (report))
            return pushed; // the child stopped early
        pushed = report;
    }
    return pushed;
}

bool startChild (juce::ChildProcess& child, const juce::File& folder, juce::StringArray options = {})
{
    options.insert (0, folder.getFullPathName());
    options.insert (0, QUILLON_CRASH_CHILD);
    return child.start (options, juce::ChildProcess::wantStdOut);
}

// The framework's writer puts the audio of a stamped stereo file after RIFF, JUNK, the format
// chunk, the stamp's chunks and the data chunk's header.
constexpr juce::int64 segmentHeaderBytes = 104 + quillon::stampHeaderBytes;

// The whole frames a segment file holds on disk, and those its header states.
juce::int64 framesOnDisk (const juce::File& file, int bits)
{
    return (file.getSize() - segmentHeaderBytes) / (2 * bits / 8);
}

juce::int64 framesStated (const juce::File& file)
{
    const auto view = readWithJuce (file);
    return view.has_value() ? view->frames : -1;
}

juce::File newestSegment (const juce::File& folder)
{
    const auto files = segmentFiles (folder);
    return files.isEmpty() ? juce::File() : files.getLast();
}

// Every frame it holds is stated, and both readers decode them all: the signature from frame 0.
void expectWholeAndConsistent (const juce::File& file, int bits)
{
    SCOPED_TRACE (file.getFileName().toStdString() + ", " + std::to_string (bits) + " bits");
    EXPECT_EQ (file.getSize(), segmentHeaderBytes + framesOnDisk (file, bits) * (2 * bits / 8)) << "a partial frame is left";
    EXPECT_TRUE (readStampBothWays (file).has_value()) << "the mended header lost the stamp";
    if (showsSpaceSetAside (file))
        EXPECT_LE (bytesPastEnd (file), bookkeepingBytes) << "the space set aside for the rest of the segment is still held";
    expectSegment (file, 48000.0, bits, framesOnDisk (file, bits), 0);
}
} // namespace

TEST (Crash, SigkillMidSegmentLeavesFilesHoldingAllButTheLastSecond)
{
    constexpr juce::int64 rate = 48000, segment = 30 * rate;
    const auto folder = makeScratchFolder ("crash");

    juce::ChildProcess child;
    ASSERT_TRUE (startChild (child, folder));

    // Kill 1.9 seconds into the real-time part, in the second segment: between two header updates,
    // and neither at a block's nor at a second's edge.
    const auto killAt = 31 * rate + 91237;
    const auto pushed = waitUntilPushed (child, killAt);
    ASSERT_GE (pushed, killAt) << "the child stopped early";
    ASSERT_TRUE (child.kill());
    child.waitForProcessToFinish (10000);

    const auto files = segmentFiles (folder);
    ASSERT_EQ (files.size(), 2);
    expectSegment (files[0], 48000.0, 24, segment, 0);

    const auto soxView = readWithSox (files[1]);
    const auto juceView = readWithJuce (files[1]);
    ASSERT_TRUE (soxView.has_value()) << "sox cannot read the file cut short";
    ASSERT_TRUE (juceView.has_value());
    EXPECT_EQ (soxView->frames, juceView->frames);
    EXPECT_EQ (soxView->audio.getNumSamples(), soxView->frames);
    EXPECT_GE (segment + soxView->frames, pushed - rate) << "more than the last second is missing";
    EXPECT_TRUE (holdsSignature (*soxView, segment));
    EXPECT_TRUE (holdsSignature (*juceView, segment));
}

TEST (Crash, TheNextRecorderMendsWhatKilledRecordersLeftAndNotWhatALiveOneWrites)
{
    const auto folder = makeScratchFolder ("mend");

    // Another recorder, in a process of its own, holds a segment open. Once its header states the
    // second it was given, it is made to state no audio, as a killed recorder's would: a mender
    // that took the live segment for a killed one would change that.
    juce::ChildProcess live;
    ASSERT_TRUE (startChild (live, folder, { "24", "1", "idle" }));
    ASSERT_GE (waitUntilPushed (live, 48000), 48000);
    // The second was only queued: its disk thread may not have opened the file yet.
    juce::File liveFile;
    ASSERT_TRUE (waitFor ([&] { return framesStated (liveFile = newestSegment (folder)) == 48000; }));
    stateNoAudioInPlace (liveFile, 48000.0, 24);
    ASSERT_EQ (framesStated (liveFile), 0);

    // Recorders killed 1.8 s into a segment (between two header updates), at each depth; the last
    // one's header is then made to state nothing, so that file certainly needs mending.
    struct Killed
    {
        juce::File file;
        int bits;
    };
    std::vector<Killed> killed;
    for (const auto& options : { juce::StringArray { "16", "0" }, juce::StringArray { "24", "0" },
                                 juce::StringArray { "32", "0" }, juce::StringArray { "24", "0" } })
    {
        juce::ChildProcess child;
        const auto before = segmentFiles (folder);
        ASSERT_TRUE (startChild (child, folder, options));
        ASSERT_GE (waitUntilPushed (child, 86400), 86400);
        ASSERT_TRUE (child.kill());
        child.waitForProcessToFinish (10000);
        ASSERT_EQ (segmentFiles (folder).size(), before.size() + 1);
        const int bits = options[0].getIntValue();
        killed.push_back ({ newestSegment (folder), bits });
        if (showsSpaceSetAside (folder))
            EXPECT_GT (bytesPastEnd (killed.back().file), bookkeepingBytes) << "the killed recorder held no space set aside";
        const auto shortfall = framesOnDisk (killed.back().file, bits) - framesStated (killed.back().file);
        RecordProperty ("shortfallMs" + std::to_string (killed.size()) + "-" + options.joinIntoString ("-").toStdString(),
                        juce::String (shortfall / 48.0, 1).toStdString());
        EXPECT_GE (shortfall, 0);
    }
    const auto& sure = killed.back().file;
    stateNoAudioInPlace (sure, 48000.0, 24);
    ASSERT_EQ (framesStated (sure), 0);

    {
        DiskRecorder next;
        next.setFolder (folder);
        ASSERT_TRUE (waitFor ([&] { return framesStated (sure) > 0; })) << "the killed segment was never mended";
    } // the thread ends after the turn it is in: whatever it looks at, it has looked at
    for (const auto& [file, bits] : killed)
        expectWholeAndConsistent (file, bits);
    EXPECT_EQ (framesStated (liveFile), 0) << "the live segment was written into";
    EXPECT_EQ (framesOnDisk (liveFile, 24), 48000);

    // Once its writer is gone, it is mended like the others.
    ASSERT_TRUE (live.kill());
    live.waitForProcessToFinish (10000);
    {
        DiskRecorder next;
        next.setFolder (folder);
        ASSERT_TRUE (waitFor ([&] { return framesStated (liveFile) > 0; }));
    }
    expectWholeAndConsistent (liveFile, 24);
}
