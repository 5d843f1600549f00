// Every operation from the thread that calls it in a host: push from the audio thread, folder
// and settings from the message thread, the rate from the host's preparing thread, while the
// disk thread runs. Under ThreadSanitizer this shows the hand-offs are race-free.
#include "RecorderTestSupport.h"
#include "support/ProcessorHarness.h"
#include "support/TestSignals.h"

#include <atomic>
#include <cmath>
#include <set>
#include <thread>

using namespace quillon;
using namespace quillon::test;

namespace
{
// The signature frame a sample value was made from (see TestSignals.cpp).
juce::int64 frameOf (float value)
{
    return (juce::int64) std::llround (std::abs (value) * (float) (1 << 21)) - 1;
}
} // namespace

TEST (RecorderThreads, PushRunFolderAndRateRequestsFromTheirOwnThreads)
{
    const juce::File folders[] = { makeScratchFolder ("tsan-a"), makeScratchFolder ("tsan-b"), juce::File() };
    std::atomic<bool> stop { false };
    std::atomic<juce::int64> pushedFrames { 0 };
    {
        DiskRecorder recorder;

        std::thread audio ([&] {
            // About 250 000 frames a second: well below the signature's 2^20-frame period in total.
            juce::int64 frame = 0;
            while (! stop)
            {
                const auto block = signatureBlock (frame, 256);
                recorder.push (block.getReadPointer (0), block.getReadPointer (1), 256);
                frame += 256;
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
            }
            pushedFrames = frame;
        });
        std::thread message ([&] {
            for (int i = 0; ! stop; ++i)
            {
                recorder.setFolder (folders[i % 3]);
                EXPECT_EQ (recorder.getFolder(), folders[i % 3]);
                recorder.bitDepth = i % 2 == 0 ? 24 : 32;
                recorder.keepMinutes = i % 2 == 0 ? 10.0 : 60.0;
                std::this_thread::sleep_for (std::chrono::milliseconds (37));
            }
        });
        std::thread host ([&] {
            for (int i = 0; ! stop; ++i)
            {
                recorder.setSampleRate (i % 3 == 0 ? 44100.0 : (i % 3 == 1 ? 48000.0 : 0.0));
                std::this_thread::sleep_for (std::chrono::milliseconds (53));
            }
        });

        std::this_thread::sleep_for (std::chrono::milliseconds (2000));
        stop = true;
        audio.join();
        message.join();
        host.join();
    }
    ASSERT_LT (pushedFrames.load(), 1 << 20);

    // Whatever the interleaving, every file is a readable stereo WAV whose frames are pushed
    // frames in the order they were pushed, and no frame is in two files.
    int files = 0;
    std::set<juce::int64> seen;
    for (const auto& folder : { folders[0], folders[1] })
        for (const auto& file : segmentFiles (folder))
        {
            SCOPED_TRACE (file.getFullPathName().toStdString());
            const auto view = readWithJuce (file);
            ASSERT_TRUE (view.has_value());
            EXPECT_TRUE (view->rate == 44100.0 || view->rate == 48000.0);
            EXPECT_TRUE (view->bits == 24 || view->bits == 32);
            ++files;
            juce::int64 previous = -1;
            for (int k = 0; k < view->audio.getNumSamples(); ++k)
            {
                const auto frame = frameOf (view->audio.getSample (0, k));
                ASSERT_GT (frame, previous);
                ASSERT_LT (frame, pushedFrames.load());
                ASSERT_EQ (view->audio.getSample (1, k), -view->audio.getSample (0, k));
                ASSERT_TRUE (seen.insert (frame).second);
                previous = frame;
            }
        }
    EXPECT_GT (files, 10);
}

TEST (RecorderThreads, TheProcessorFeedsWhatItCapturesAtItsRateIntoTheDefaultFolder)
{
    const auto defaultFolder = juce::File::getSpecialLocation (juce::File::userMusicDirectory).getChildFile ("Quillon");
    {
        ProcessorHarness h (48000.0, 10.0);
        EXPECT_EQ (h->recorder.getFolder(), defaultFolder);
        EXPECT_EQ (h->recorder.sampleRate.load(), 48000.0);

        h.captureSignature (30000, 480);
        h->paused = true;
        h.captureSignature (20000, 480); // not captured, so not recorded
        h->paused = false;
        h.captureSignature (10000, 480);
    }

    const auto files = segmentFiles (defaultFolder);
    ASSERT_EQ (files.size(), 1);
    expectSegment (files[0], 48000.0, 24, 40000, 0);
}
