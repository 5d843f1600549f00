// How the recorder reacts to its operations: queue overflow, folder and rate requests, bit depth,
// recording off, shutdown, several instances sharing one folder.
#include "RecorderTestSupport.h"
#include "support/TestSignals.h"

#include <cmath>
#include <limits>
#include <set>

using namespace quillon;
using namespace quillon::test;

namespace
{
// Makes a single push call without retrying or waiting, so a run the queue has no room for is
// simply lost.
void pushNow (DiskRecorder& recorder, juce::int64 first, int count)
{
    const auto block = signatureBlock (first, count);
    recorder.push (block.getReadPointer (0), block.getReadPointer (1), count);
}
} // namespace

TEST (Recorder, DropsARunThatDoesNotFitWholeAndTakesAnEqualOneOnceDrained)
{
    const auto folder = makeScratchFolder ("overflow");
    // Stops 100 frames short of queueCapacity - 1, so the next 200 frames could fit only by half.
    // A recorder that took part of a run would end with big + 300 frames instead of the big + 200
    // expected below.
    const int big = DiskRecorder::queueCapacity - 1 - 100;
    const auto bigRun = signatureBlock (0, big);
    const auto tooMuch = signatureBlock (big, 200);
    const auto later = signatureBlock (big + 200, 200);
    {
        DiskRecorder recorder;
        recorder.setSampleRate (48000.0);
        recorder.setFolder (folder);
        ASSERT_TRUE (waitUntilDrained (recorder));

        // Back to back: the disk thread cannot free 100 frames between the two calls.
        recorder.push (bigRun.getReadPointer (0), bigRun.getReadPointer (1), big);
        recorder.push (tooMuch.getReadPointer (0), tooMuch.getReadPointer (1), 200);
        // Without this wait the later run would meet the same full queue and be dropped like the
        // one before it, although nothing is wrong with its size.
        ASSERT_TRUE (waitUntilDrained (recorder));
        recorder.push (later.getReadPointer (0), later.getReadPointer (1), 200);
        ASSERT_TRUE (waitUntilDrained (recorder));
    }

    const auto files = segmentFiles (folder);
    ASSERT_EQ (files.size(), 1);
    const auto view = readWithJuce (files[0]);
    ASSERT_TRUE (view.has_value());
    ASSERT_EQ (view->frames, big + 200);
    EXPECT_TRUE (holdsSignature (*view, 0, 0, big));
    // The file closes up over the gap: its frame big holds signature frame big + 200, with no
    // silence standing in for the 200 dropped frames.
    EXPECT_TRUE (holdsSignature (*view, big + 200, big, 200)) << "the dropped run left no trace, the later one is whole";
}

TEST (Recorder, SameFolderRequestStillClosesTheFileAndANewDepthWaitsForTheNextFile)
{
    const auto folder = makeScratchFolder ("same-folder");
    {
        DiskRecorder recorder;
        recorder.setSampleRate (48000.0);
        recorder.setFolder (folder);
        ASSERT_TRUE (pushAndDrain (recorder, 0, 3000));
        // The open file stays at 24 bits, so the 2000 frames pushed next still join the first 3000
        // in it, which makes the 5000 checked below.
        recorder.bitDepth = 16;
        ASSERT_TRUE (pushAndDrain (recorder, 3000, 2000));
        // The path is the one already in use, yet the request ends the first file at frame 5000.
        // The next file is the first one opened since the depth changed, hence its 16 bits.
        recorder.setFolder (folder);
        ASSERT_TRUE (pushAndDrain (recorder, 5000, 4000));
    }

    const auto files = segmentFiles (folder);
    ASSERT_EQ (files.size(), 2);
    expectSegment (files[0], 48000.0, 24, 5000, 0);
    expectSegment (files[1], 48000.0, 16, 4000, 5000);
}

TEST (Recorder, ANewRateStartsANewFileWhileTheSameOrAnUnusableRateChangesNothing)
{
    const auto folder = makeScratchFolder ("rates");
    {
        DiskRecorder recorder;
        recorder.setSampleRate (48000.0);
        recorder.setFolder (folder);
        ASSERT_TRUE (pushAndDrain (recorder, 0, 3000));

        // Positive finite values such as 0.5 and 1.0e12 have to be refused as well. NaN needs its
        // own care, since every ordered comparison with it is false and a check that only looks
        // for values too low or too high would let it through.
        for (double ignored : { 48000.0, 0.0, -44100.0, 0.5, 1.0e12, std::numeric_limits<double>::quiet_NaN(),
                                std::numeric_limits<double>::infinity() })
            recorder.setSampleRate (ignored);
        EXPECT_EQ (recorder.sampleRate.load(), 48000.0);
        // These frames must continue the open file: 3000 before the ignored rates and 3000 after
        // them make one segment of 6000.
        ASSERT_TRUE (pushAndDrain (recorder, 3000, 3000));

        recorder.setSampleRate (44100.0);
        ASSERT_TRUE (pushAndDrain (recorder, 6000, 3000));
    }

    const auto files = segmentFiles (folder);
    ASSERT_EQ (files.size(), 2);
    expectSegment (files[0], 48000.0, 24, 6000, 0);
    expectSegment (files[1], 44100.0, 24, 3000, 6000);
}

TEST (Recorder, CreatesMissingParentFoldersAndFinishesTheFileWhenDestroyed)
{
    const auto folder = makeScratchFolder ("parents").getChildFile ("a/b/c");
    {
        DiskRecorder recorder;
        // No rate or depth is set here, so the 44100 Hz and 24 bits expected below are the values
        // a new recorder starts with.
        recorder.setFolder (folder);
        ASSERT_TRUE (pushSignature (recorder, 0, 60000));
        // Destroyed with frames still queued: they are written before the file is finished.
    }

    const auto files = segmentFiles (folder);
    ASSERT_EQ (files.size(), 1);
    expectSegment (files[0], 44100.0, 24, 60000, 0);
}

TEST (Recorder, OpenSegmentHeaderFollowsTheWrittenFrames)
{
    // A reader that opens the file while it is being recorded sees the audio so far.
    const auto folder = makeScratchFolder ("open-segment");
    // Declared in the test's own scope rather than an inner block, so the recorder is alive and
    // its segment still open during all the checks below.
    DiskRecorder recorder;
    recorder.setSampleRate (48000.0);
    recorder.setFolder (folder);
    ASSERT_TRUE (pushAndDrain (recorder, 0, 30000));

    ASSERT_TRUE (waitFor ([&] { return segmentFiles (folder).size() == 1; }));
    const auto file = segmentFiles (folder)[0];
    const auto allFramesVisible = [&file] {
        const auto view = readWithJuce (file);
        return view.has_value() && view->frames == 30000;
    };
    // A drained queue does not mean an updated header, as the header may follow the audio a little
    // later; hence a wait of up to 3000 ms instead of a single look.
    ASSERT_TRUE (waitFor (allFramesVisible, 3000)) << "the header still counts fewer frames";
    expectSegment (file, 48000.0, 24, 30000, 0);
}

TEST (Recorder, WithNoFolderConsumesEverythingAndWritesNothing)
{
    const auto recorded = makeScratchFolder ("was-on");
    {
        DiskRecorder recorder;
        EXPECT_EQ (recorder.getStatus(), DiskRecorder::Status::off);
        recorder.setFolder (recorded);
        ASSERT_TRUE (pushAndDrain (recorder, 0, 1000));
        EXPECT_EQ (recorder.getStatus(), DiskRecorder::Status::recording);
        // An empty File is the request to stop recording. The 1000 frames taken before it must
        // remain as a finished segment, and nothing pushed after it may reach that file.
        recorder.setFolder ({});
        // Well over the queue's capacity: pushAndDrain fails if the queue stops draining.
        ASSERT_TRUE (pushAndDrain (recorder, 1000, 3 * (juce::int64) DiskRecorder::queueCapacity, 4096));
        EXPECT_EQ (recorder.getFolder(), juce::File());
        // Off by choice is no fault.
        EXPECT_EQ (recorder.getStatus(), DiskRecorder::Status::off);
    }

    const auto wavs = segmentFiles (recorded);
    ASSERT_EQ (wavs.size(), 1);
    expectSegment (wavs[0], 44100.0, 24, 1000, 0);
}

TEST (Recorder, AnUnusableBitDepthLeavesNoFileAndAValidOneResumesRecording)
{
    const auto folder = makeScratchFolder ("depth");
    juce::int64 next = 50000;
    {
        DiskRecorder recorder;
        recorder.bitDepth = 20;
        recorder.setFolder (folder);
        ASSERT_TRUE (pushAndDrain (recorder, 0, 50000));
        // Counts files of any name, not only segments, so a leftover under another name would fail
        // here too.
        EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles), 0) << "the empty files were left behind";

        // Like any failure to start a file, it is tried again within about a second.
        recorder.bitDepth = 32;
        // Each poll pushes 512 new frames, because the recorder needs fresh audio to start a file
        // with. Frames that arrive before its next attempt are lost, so the start of the recording
        // is not known in advance.
        ASSERT_TRUE (waitFor ([&] {
            pushNow (recorder, next, 512);
            next += 512;
            return segmentFiles (folder).size() == 1;
        }));
        ASSERT_TRUE (pushAndDrain (recorder, next, 20000));
        next += 20000;
    }

    const auto files = segmentFiles (folder);
    ASSERT_EQ (files.size(), 1);
    const auto view = readWithJuce (files[0]);
    ASSERT_TRUE (view.has_value());
    // The start is read back from the audio, and everything pushed from there on must be present.
    // If the file began at 51024, the third push, and was the last one needed, next ends at 71536
    // and 20512 frames are expected.
    const auto first = firstSignatureFrame (*view);
    EXPECT_GE (first, 50000);
    expectSegment (files[0], 44100.0, 32, next - first, first);
}

TEST (Recorder, InstancesRecordingIntoOneFolderNeverShareAFile)
{
    // At 100 Hz a segment is 3000 frames: each recorder opens thirty files within a second or
    // so, all at the same time stamps, so the names they pick clash all the time.
    constexpr int instances = 8, segmentsEach = 30;
    // The spacing exceeds the 90000 frames each recorder gets, so no two recorders share a
    // signature frame and a start frame names both recorder and segment. The highest frame stays
    // below 790000, within the 2^20 up to which a sample can be turned back into its frame number.
    constexpr juce::int64 segment = 3000, perInstance = segment * segmentsEach, spacing = 100000;
    const auto folder = makeScratchFolder ("shared");
    {
        std::vector<std::unique_ptr<DiskRecorder>> recorders;
        for (int i = 0; i < instances; ++i)
        {
            recorders.push_back (std::make_unique<DiskRecorder>());
            recorders.back()->setSampleRate (100.0);
            recorders.back()->setFolder (folder);
        }
        for (auto& r : recorders)
            ASSERT_TRUE (waitUntilDrained (*r));
        // All recorders are already waiting in the folder, and each gets its thirty segments'
        // worth in one push, so they open their files at the same time.
        for (int i = 0; i < instances; ++i)
            pushNow (*recorders[(size_t) i], i * spacing, (int) perInstance);
        for (auto& r : recorders)
            ASSERT_TRUE (waitUntilDrained (*r));
    }

    // Every file is one segment of one recorder; together they are all of them.
    std::set<juce::int64> starts;
    // Looks at every file in the folder, so an empty or half-made leftover fails the test as well.
    for (const auto& file : folder.findChildFiles (juce::File::findFiles, false))
    {
        const auto view = readWithJuce (file);
        ASSERT_TRUE (view.has_value()) << file.getFileName();
        ASSERT_GT (view->frames, 0);
        const auto first = (juce::int64) std::llround (view->audio.getSample (0, 0) * (float) (1 << 21)) - 1;
        // Recorder 2's second segment, for example, starts at 203000: the remainder by spacing is
        // 3000, a whole number of segments.
        EXPECT_EQ ((first % spacing) % segment, 0) << file.getFileName();
        EXPECT_EQ (view->frames, segment) << file.getFileName();
        EXPECT_TRUE (holdsSignature (*view, first)) << file.getFileName();
        EXPECT_TRUE (starts.insert (first).second) << "two files start at frame " << first;
    }
    // Starts are distinct and lie on segment boundaries, so reaching 8 * 30 = 240 of them shows
    // that no segment is missing.
    EXPECT_EQ (starts.size(), (size_t) instances * segmentsEach);
}

TEST (Recorder, StartsAndStopsWithoutAudioLeaveNoFilesAndAFewFramesAreKept)
{
    // What a validator does: processing prepared again and again at other rates, a few blocks or
    // none in between, and the instance deleted.
    const auto folder = makeScratchFolder ("validator");
    {
        DiskRecorder recorder;
        recorder.setFolder (folder);
        // No audio arrives between these rates, so none of them may leave a file; only the last,
        // 96000, applies to the frames pushed next.
        for (double rate : { 44100.0, 48000.0, 96000.0 })
            recorder.setSampleRate (rate);
        pushNow (recorder, 0, 64);
        // The 64 frames have to be taken before the next rate request, so that they belong to the
        // 96000 Hz file. The two requests that follow get no audio and must not add a second file.
        ASSERT_TRUE (waitUntilDrained (recorder));
        recorder.setSampleRate (44100.0);
        recorder.setFolder (folder);
    }

    const auto files = segmentFiles (folder);
    ASSERT_EQ (files.size(), 1);
    expectSegment (files[0], 96000.0, 24, 64, 0);
}
