// Absurd values restored into a processor whose audio keeps running and is being recorded.
#include "StateTestSupport.h"
#include "support/AudioThread.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace quillon;
using namespace quillon::test;

TEST (LiveRestore, AbsurdValuesAreStoredAsTheyCameAndTheAudioKeepsFlowing)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case
    {
        const char* key;
        juce::var value;
    };
    const Case cases[] = { { "uiW", 1000000000 }, { "uiH", -1 }, { "fps", -5 }, { "fps", 0 }, { "theme", 99 }, { "visualMode", -7 }, { "inputMode", 99 }, { "keepMinutes", -1.0 }, { "keepMinutes", nan }, { "bitDepth", 7 }, { "bitDepth", 0 }, { "displayGain", nan }, { "viewSeconds", -1.0e300 }, { "viewSeconds", nan } };

    QuillonProcessor p;
    p.prepareToPlay (48000.0, 256);
    // About five times as fast as real time, so the disk recorder keeps up.
    AudioThread audio (p, 256, std::chrono::microseconds (1000));
    audio.waitForBlocks (10);

    const auto folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("Live takes");
    for (const auto& c : cases)
    {
        auto tree = nonDefaultSettings();
        tree.setProperty ("folder", folder.getFullPathName(), nullptr);
        tree.setProperty (c.key, c.value, nullptr);
        restoreState (p, blobOf (tree));
        runPendingMessages();

        // The value comes back exactly as it was stored (a NaN as a NaN).
        const auto saved = treeOf (saveState (p))[c.key];
        const bool same = c.value.isDouble() && std::isnan ((double) c.value) ? std::isnan ((double) saved)
                                                                              : saved == c.value;
        EXPECT_TRUE (same) << c.key << " = " << c.value.toString() << " saved as " << saved.toString();
        audio.waitForBlocks (4);
    }

    // A duration that is not a number gives the default loop, which keeps capturing.
    EXPECT_EQ (p.loop.getNumSamples(), 120 * 48000);
    restoreState (p, blobOf (juce::ValueTree ("Quillon").setProperty ("duration", nan, nullptr)));
    ASSERT_TRUE (pumpUntil ([&] { return p.loop.getNumSamples() == 30 * 48000; }));
    const auto written = p.writePosition.load();
    audio.waitForBlocks (4);
    EXPECT_GT (p.writePosition.load(), written);
}
