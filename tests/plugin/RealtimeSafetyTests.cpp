// processBlock inside the real-time sanitizer's guard: any malloc, free, lock or blocking system
// call made by the audio path aborts the test with a report naming the call.
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

// The three entry points of the RealtimeSanitizer runtime, declared by hand with C linkage. Enter
// and exit must come in pairs, which RealtimeScope sees to.
extern "C" void __rtsan_init();
extern "C" void __rtsan_realtime_enter();
extern "C" void __rtsan_realtime_exit();

namespace
{
// The comma expression exists for its call: the runtime is initialised along with this file's
// statics, and the 0 only gives the constant a value.
const int runtimeReady = (__rtsan_init(), 0);

struct RealtimeScope
{
    // The guard lasts until the end of the enclosing block, so whatever allocates or locks on the
    // test's side has to come before the scope object.
    RealtimeScope() { __rtsan_realtime_enter(); }
    ~RealtimeScope() { __rtsan_realtime_exit(); }
};
} // namespace

TEST (RealtimeSafety, TheGuardCatchesAnAllocation)
{
    GTEST_FLAG_SET (death_test_style, "threadsafe");
    // Shows that the guard is armed; without this, the tests below would also pass with a
    // sanitizer that reports nothing. The volatile pointer keeps the allocation from being
    // optimised away.
    EXPECT_DEATH (
        {
            const RealtimeScope scope;
            auto* volatile leaked = new std::vector<float> (64);
            (void) leaked;
        },
        "Real-time violation");
}

TEST (RealtimeSafety, ProcessBlockNeverAllocatesLocksOrWaits)
{
    struct Setup
    {
        int channels;
        int inputMode;
        bool muted, capturePlayback, paused, previewing, offline;
    };
    const Setup setups[] = {
        { 2, 0, false, false, false, false, false },
        { 2, 1, true, false, false, true, false },
        { 2, 2, false, true, false, true, false },
        { 2, 3, true, true, false, true, false },
        { 1, 0, false, false, true, true, false },
        { 2, 9, true, false, true, false, false },
        { 2, 0, true, true, false, true, true },
    };

    // 30 000 frames: not a multiple of 256, so the blocks below cross the end and flush partial
    // peak blocks along the way.
    quillon::test::ProcessorHarness h (1000.0, 30.0);
    juce::MidiBuffer midi;
    for (const auto& s : setups)
    {
        h->inputMode = s.inputMode;
        h->muteOutput = s.muted;
        h->capturePlayback = s.capturePlayback;
        h->paused = s.paused;
        h->setNonRealtime (s.offline);
        // One setup offers (1 + 31 + 256 + 500 + 4096) * 20 = 97 680 frames, over three times the
        // loop's length.
        for (int n : { 1, 31, 256, 500, 4096 })
        {
            auto block = quillon::test::signatureBlock (0, n, s.channels);
            for (int repeat = 0; repeat < 20; ++repeat)
            {
                // Restarted outside the guard whenever no preview is running, over at most the
                // last 20 000 frames: with 5000 written it covers 0 to 5000, with 97 680 it covers
                // 77 680 to 97 680.
                if (s.previewing && h->loop.previewPosition() < 0)
                    h.startPreview (juce::jmax ((juce::int64) 0, h.written() - 20000), h.written());
                const RealtimeScope scope;
                h->processBlock (block, midi);
            }
        }
    }
    EXPECT_GT (h.written(), 30000);
}

TEST (RealtimeSafety, TheFilesPreviewIsMixedWithoutAllocatingLockingOrWaiting)
{
    quillon::test::ProcessorHarness h (1000.0, 30.0);
    auto& preview = h->streamedPreview;
    juce::MidiBuffer midi;
    for (const bool captured : { false, true })
        for (const bool muted : { false, true })
        {
            h->capturePlayback = captured;
            h->muteOutput = muted;
            preview.begin (h->getCallbackLock());
            for (int n : { 1, 256, 4096, 9000 })
            {
                auto block = quillon::test::signatureBlock (0, n);
                // Fed, then run dry, then played out.
                for (int repeat = 0; repeat < 6; ++repeat)
                {
                    // Pushing is the producer's side, so it stays outside the guard.
                    if (repeat < 3)
                        preview.push (block.getReadPointer (0), block.getReadPointer (1), n);
                    // Only the last block size ends the session, after its pushes are over; until
                    // then a dry ring must leave it running.
                    if (repeat == 4 && n == 9000)
                        preview.finishPushing();
                    const RealtimeScope scope;
                    h->processBlock (block, midi);
                }
            }
            // Asked before end(), so the session must have stopped by playing out.
            EXPECT_FALSE (preview.isPlaying());
            preview.end (h->getCallbackLock());
        }
}
