// Absurd values restored into a processor whose audio keeps running.
#include "state/StateTestSupport.h"
#include "support/TestSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <thread>

using namespace quillon::test;

namespace
{
// A host's audio thread: processBlock under the callback lock, block after block, checking that
// the audio passes through unchanged.
class AudioThread
{
public:
    explicit AudioThread (QuillonProcessor& p) : processor (p)
    {
        // thread is the last member and is assigned here, so the atomics the lambda uses are
        // initialised before it runs.
        thread = std::thread ([this] {
            juce::MidiBuffer midi;
            for (juce::int64 first = 0; ! stop.load(); first += 256)
            {
                auto block = signatureBlock (first, 256);
                // processBlock works in place, so the input is copied first for the comparison.
                const auto input = block;
                {
                    const juce::ScopedLock callback (processor.getCallbackLock());
                    processor.processBlock (block, midi);
                }
                if (! processor.muteOutput.load() && ! identical (block, input))
                    changedBlocks.fetch_add (1);
                // Counted after the comparison, so once advances() returns true, changedBlocks
                // covers the blocks it waited for.
                blocks.fetch_add (1);
            }
        });
    }

    ~AudioThread()
    {
        stop = true;
        thread.join();
    }

    // Waits until the thread has processed `n` more blocks.
    bool advances (int n)
    {
        const auto target = blocks.load() + n;
        // Messages are dispatched while waiting, so work posted to this thread still runs; a
        // timeout gives false.
        return runMessagesUntil ([&] { return blocks.load() >= target; });
    }

    std::atomic<int> changedBlocks { 0 };

private:
    QuillonProcessor& processor;
    std::atomic<bool> stop { false };
    std::atomic<juce::int64> blocks { 0 };
    std::thread thread;
};
} // namespace

TEST (LiveRestore, AbsurdValuesAreStoredAsTheyCameAndTheAudioKeepsFlowing)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case
    {
        const char* key;
        juce::var value;
    };
    const Case cases[] = { { "uiW", 1000000000 },  { "uiH", -1 },           { "fps", -5 },
                           { "fps", 0 },           { "theme", 99 },         { "visualMode", -7 },
                           { "inputMode", 99 },    { "duration", nan },     { "duration", 1.0e12 },
                           { "duration", -30.0 },  { "duration", 0.0 },     { "keepMinutes", -1.0 },
                           { "keepMinutes", nan }, { "bitDepth", 7 },       { "bitDepth", 0 },
                           { "displayGain", nan }, { "viewSeconds", -1.0e300 }, { "viewSeconds", nan } };

    QuillonProcessor p;
    p.prepareToPlay (48000.0, 256);
    // Declared after p, so it is destroyed first: the thread is joined before the processor goes,
    // even when an ASSERT leaves the test early.
    AudioThread audio (p);
    ASSERT_TRUE (audio.advances (10));

    for (const auto& c : cases)
    {
        // A fresh tree for each case keeps one key absurd at a time. nonDefaultSettings() mutes
        // the output, which would switch off the comparison in AudioThread, so muteOutput goes
        // back to false.
        auto tree = nonDefaultSettings();
        tree.setProperty ("folder", "", nullptr);
        tree.setProperty ("muteOutput", false, nullptr);
        tree.setProperty (c.key, c.value, nullptr);
        restoreState (p, blobOf (tree));
        runPendingMessages();

        // The value comes back exactly as it was stored (a NaN as a NaN).
        const auto saved = treeOf (saveState (p))[c.key];
        // NaN never equals itself, so it needs isnan() on both sides; other values use ==.
        const bool same = c.value.isDouble() && std::isnan ((double) c.value) ? std::isnan ((double) saved)
                                                                            : saved == c.value;
        EXPECT_TRUE (same) << c.key << " = " << c.value.toString() << " saved as " << saved.toString();
        EXPECT_TRUE (audio.advances (4)) << c.key << " = " << c.value.toString();
    }
    EXPECT_EQ (audio.changedBlocks.load(), 0);

    // A duration that gives no usable length leaves a loop of one frame, which keeps capturing.
    EXPECT_EQ (p.loop.getNumSamples(), 120 * 48000);
    // The length checked above comes from the last case, which changes viewSeconds and keeps the
    // 120 s duration: 5,760,000 frames at 48 kHz. This tree holds duration alone.
    restoreState (p, blobOf (juce::ValueTree ("Quillon").setProperty ("duration", nan, nullptr)));
    ASSERT_TRUE (runMessagesUntil ([&] { return p.loop.getNumSamples() == 1; }));
    // A position wrapped to a one-frame loop could only be 0, so the check below relies on
    // writePosition counting on past the loop length.
    const auto written = p.writePosition.load();
    EXPECT_TRUE (audio.advances (4));
    EXPECT_GT (p.writePosition.load(), written);
}
