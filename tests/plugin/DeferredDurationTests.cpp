// The restored loop length, applied later on the message thread.
#include "StateTestSupport.h"
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <thread>

using namespace quillon;
using namespace quillon::test;

namespace
{
juce::MemoryBlock blobWithDuration (double seconds)
{
    auto tree = nonDefaultSettings();
    tree.setProperty ("duration", seconds, nullptr);
    return blobOf (tree);
}
} // namespace

TEST (DeferredDuration, TheSameDurationKeepsTheLoopAudio)
{
    ProcessorHarness h (1000.0, 2.0);
    h.captureSignature (1500);

    restoreState (*h, blobWithDuration (2.0));
    runPendingMessages();
    EXPECT_EQ (h.loopLength(), 2000);
    EXPECT_EQ (h->writePosition.load(), 1500);
    EXPECT_EQ (h->loop.getSample (1, 1499), signature (1499, 1));
}

TEST (DeferredDuration, AnotherDurationDiscardsTheAudioOnceTheMessageThreadRuns)
{
    ProcessorHarness h (1000.0, 2.0);
    h.captureSignature (1500);

    restoreState (*h, blobWithDuration (3.0));
    // Until the message thread runs, the loop keeps its length and content, while a blob saved
    // meanwhile already carries the duration it is about to get.
    EXPECT_EQ (h.loopLength(), 2000);
    EXPECT_EQ (h->writePosition.load(), 1500);
    EXPECT_EQ (h->duration.load(), 2.0);
    EXPECT_EQ ((double) treeOf (saveState (*h))["duration"], 3.0);

    ASSERT_TRUE (pumpUntil ([&] { return h.loopLength() == 3000; }));
    EXPECT_EQ (h->duration.load(), 3.0);
    EXPECT_EQ (h->writePosition.load(), 0);
    EXPECT_EQ (h->loop.getMagnitude (0, 3000), 0.0f);
    EXPECT_EQ ((double) treeOf (saveState (*h))["duration"], 3.0);
}

TEST (DeferredDuration, ADurationOutOfRangeIsMendedAndSavedAsMended)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case
    {
        juce::var stored;
        double inUse;
    };
    // Not a positive number: the default. Beyond 15 minutes: 15 minutes, also where the frame
    // count would reach 2^31 (3e6 s at 1 kHz).
    const Case cases[] = { { 0.0, 30.0 }, { -5.0, 30.0 }, { nan, 30.0 }, { -inf, 30.0 }, { "none", 30.0 }, { 3.0e6, 900.0 }, { 20000.0, 900.0 }, { 1.0e300, 900.0 }, { inf, 900.0 }, { "1e999", 900.0 }, { 900.5, 900.0 }, { 899.5, 899.5 } };
    for (const auto& c : cases)
    {
        ProcessorHarness h (1000.0, 60.0);
        auto tree = nonDefaultSettings();
        tree.setProperty ("duration", c.stored, nullptr);
        restoreState (*h, blobOf (tree));
        // The framework's own text of a NaN or an infinite double is undefined behaviour.
        const auto what = c.stored.isDouble() ? std::to_string ((double) c.stored) : c.stored.toString().toStdString();
        // Saved meanwhile, the blob already says what the loop is about to be.
        EXPECT_EQ ((double) treeOf (saveState (*h))["duration"], c.inUse) << what;

        runPendingMessages();
        EXPECT_EQ (h->duration.load(), c.inUse) << what;
        EXPECT_EQ (h.loopLength(), (int) (1000.0 * c.inUse)) << what;
        EXPECT_EQ ((double) treeOf (saveState (*h))["duration"], c.inUse) << what;
    }
}

TEST (DeferredDuration, RestoresAreAppliedInTheOrderTheyCame)
{
    ProcessorHarness h (1000.0, 2.0);
    for (const double seconds : { 5.0, 4.0, 3.0 })
        restoreState (*h, blobWithDuration (seconds));
    EXPECT_EQ ((double) treeOf (saveState (*h))["duration"], 3.0);

    runPendingMessages();
    EXPECT_EQ (h.loopLength(), 3000);
    // Once applied, the member speaks for itself again: a later menu choice is what is saved.
    h->setDuration (7.0);
    EXPECT_EQ ((double) treeOf (saveState (*h))["duration"], 7.0);
}

TEST (DeferredDuration, ARestoreWhoseProcessorIsGoneDoesNothing)
{
    {
        QuillonProcessor p;
        restoreState (p, blobWithDuration (3.0));
    }
    // The posted call runs into a destroyed processor unless it is guarded (AddressSanitizer
    // reports the use after free).
    runPendingMessages();

    // Restores arriving from a host thread, which then destroys the processor while the message
    // thread is applying them.
    for (int round = 0; round < 10; ++round)
    {
        auto p = std::make_unique<QuillonProcessor>();
        std::atomic<bool> destroyed { false };
        std::thread host ([&] {
            for (int i = 0; i < 30; ++i)
                restoreState (*p, blobWithDuration (1.0 + i % 3));
            p.reset();
            destroyed = true;
        });
        EXPECT_TRUE (pumpUntil ([&] { return destroyed.load(); }));
        host.join();
        runPendingMessages();
    }
}
