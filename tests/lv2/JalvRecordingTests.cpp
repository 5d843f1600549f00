// jalv, Debian's LV2 host for JACK, runs the built plug-in on a JACK dummy server at 48 kHz with a
// state folder saved by the plug-in, while the test plays a tone into it and listens to it: the
// settings of the state take effect and 30-second segment files appear. Takes about 40 s.
#include "lv2/JackFeed.h"
#include "lv2/Lv2TestSupport.h"
#include "plugin/SettingsTable.h"
#include "support/ScratchFolders.h"
#include "support/SegmentReading.h"
#include "support/StandaloneSession.h"
#include "support/Waiting.h"
#include "support/WavReading.h"

#include <gtest/gtest.h>

using namespace quillon::test;

TEST (Jalv, RecordsExactThirtySecondSegmentsWithTheSettingsOfALoadedState)
{
    const JackServer jack;
    ASSERT_TRUE (jack.isRunning()) << jack.whyNotRunning();

    // The changed settings of the table, into a folder of this run: 16-bit files, the left input
    // only, the output muted, a 120-second loop.
    const auto settings = changedSettings();
    const juce::File takes (settings["folder"].toString());
    ASSERT_EQ ((int) settings["bitDepth"], 16);
    ASSERT_EQ ((int) settings["inputMode"], 2);
    ASSERT_TRUE ((bool) settings["muteOutput"]);
    const auto stateFolder = makeScratchFolder ("jalv state");
    ASSERT_TRUE (writeStateFolder (settings, stateFolder));

    setenv ("LV2_PATH", builtLv2Path().c_str(), 1);
    Process jalv ({ "jalv", "-x", "-n", "QuillonJalv", "-l", stateFolder.getFullPathName().toStdString(), QUILLON_LV2_URI },
                  {}, true);
    JackFeed feed;
    ASSERT_TRUE (feed.isOpen());
    ASSERT_TRUE (waitFor ([&] {
        return feed.feed ("QuillonJalv:audio_in_1", "QuillonJalv:audio_in_2")
            && feed.listenTo ("QuillonJalv:audio_out_1", "QuillonJalv:audio_out_2");
    },
                          20000))
        << "jalv's ports never took a connection";

    // The restored loop length, at the server's rate: 120 s of two channels of floats.
    EXPECT_TRUE (waitFor ([&] { return hasMappingOfSize (jalv.pid(), 120ul * 48000 * 2 * sizeof (float)); }, 10000))
        << "no 120-second loop in jalv";

    // The first segment is complete once the second one is opened.
    ASSERT_TRUE (waitFor ([&] { return segmentFiles (takes).size() >= 2; }, 60000))
        << "no second segment file; " << segmentFiles (takes).size() << " file(s), jalv "
        << (jalv.waitForExit (0) ? "exited" : "running");
    const auto first = readWithJuce (segmentFiles (takes)[0]);
    ASSERT_TRUE (first.has_value());
    EXPECT_EQ (first->rate, 48000.0);
    EXPECT_EQ (first->channels, 2);
    EXPECT_EQ (first->bits, 16);
    EXPECT_EQ (first->frames, 30 * 48000);

    // Left only: both channels carry the left tone, which was heard.
    EXPECT_GT (first->audio.getMagnitude (0, 0, (int) first->frames), 0.4f);
    int differing = 0;
    for (int k = 0; k < (int) first->frames; ++k)
        differing += first->audio.getSample (0, k) != first->audio.getSample (1, k);
    EXPECT_EQ (differing, 0);

    // The muted output: silence all along, while the tone came in.
    EXPECT_GT (feed.framesHeard(), 30 * 48000);
    EXPECT_EQ (feed.heardPeak(), 0.0f);
}
