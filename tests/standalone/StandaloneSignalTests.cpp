// The real standalone, recording from a JACK dummy server, ended by the signals with which a
// session logout, a service manager, `kill` or a closed terminal end a program: each ends it as
// its window's close button does.
#include "plugin/StateTestSupport.h"
#include "support/StandaloneSession.h"

#include <gtest/gtest.h>

#include <csignal>

using namespace quillon::test;

TEST (StandaloneSignals, TermHangupAndInterruptSaveTheSettingsAndFinishTheOpenSegment)
{
    XConnection x;
    ASSERT_TRUE (x.isOpen()) << "no X display";

    // 16-bit files: their header lags furthest behind the data while a segment is open.
    const auto tree = nonDefaultSettings();
    const auto state = blobOf (tree);
    const juce::File folder (tree["folder"].toString());

    for (const int sig : { SIGTERM, SIGHUP, SIGINT })
    {
        SCOPED_TRACE (strsignal (sig));
        folder.deleteRecursively();
        wrapperSettingsFile().deleteFile();
        const JackServer jack;
        ASSERT_TRUE (jack.isRunning()) << jack.whyNotRunning();
        seedWrapperSettings (false, state);

        Standalone app;
        ASSERT_NE (app.waitForWindow (x), 0u) << "no window";
        // About a second and a half into the first segment.
        ASSERT_TRUE (waitFor ([&] {
            const auto files = segmentFiles (folder);
            return files.size() == 1 && files[0].getSize() > 48000 * 4 * 3 / 2;
        },
                              20000))
            << "no segment recorded";

        ASSERT_TRUE (app.running().signal (sig));
        EXPECT_EQ (app.running().waitForExit (10000), 0) << "not a clean exit";

        EXPECT_EQ (savedPluginState(), state);
        EXPECT_NE (wrapperSettings().getXmlValue ("audioSetup"), nullptr);

        const auto files = segmentFiles (folder);
        ASSERT_EQ (files.size(), 1);
        const auto header = checkWavHeader (files[0]);
        EXPECT_TRUE (header.complete()) << "the header states " << header.dataEnd << " of " << header.fileBytes << " bytes";
        const auto read = readWithJuce (files[0]);
        ASSERT_TRUE (read.has_value());
        EXPECT_EQ (read->bits, 16);
        EXPECT_EQ (read->frames, header.dataFrames());
        EXPECT_GT (read->frames, 48000);
    }
}
