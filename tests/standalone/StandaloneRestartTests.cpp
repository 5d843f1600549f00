// The real standalone application, started twice around its framework wrapper's settings file:
// once seeded with non-default settings, it plays through a JACK dummy server, is closed through
// its window as a user closes it, and must have saved every setting back.
#include "plugin/StateTestSupport.h"
#include "support/StandaloneSession.h"

#include <gtest/gtest.h>

using namespace quillon::test;

TEST (StandaloneRestart, EverySettingIsSavedBackAndTheLoopLengthApplied)
{
    XConnection x;
    ASSERT_TRUE (x.isOpen()) << "no X display";
    const JackServer jack;
    ASSERT_TRUE (jack.isRunning()) << jack.whyNotRunning();

    // The settings, with a 15-minute loop; the audio setup picks the JACK server.
    auto tree = nonDefaultSettings();
    tree.setProperty ("duration", 900.0, nullptr);
    const auto blob = blobOf (tree);
    seedWrapperSettings (true, blob);

    Standalone app;
    ASSERT_GT (app.pid(), 0);

    // The restored length, at the device's rate: 900 s of two channels of 48 kHz floats.
    EXPECT_TRUE (waitFor ([&] { return hasMappingOfSize (app.pid(), 900ul * 48000 * 2 * sizeof (float)); }, 20000))
        << "no 15-minute loop in the running application";

    ASSERT_NE (app.waitForWindow (x), 0u) << "no window";
    ASSERT_EQ (app.closeWindow (x), 0);

    EXPECT_EQ (savedPluginState(), blob);
    const auto setup = wrapperSettings().getXmlValue ("audioSetup");
    ASSERT_NE (setup, nullptr);
    EXPECT_EQ (setup->getStringAttribute ("deviceType"), "JACK");
}
