// The real standalone application, started twice around its framework wrapper's settings file:
// once seeded with non-default settings, it plays through a JACK dummy server, is closed through
// its window as a user closes it, and must have saved every setting back.
#include "StateTestSupport.h"
#include "support/StandaloneSession.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <unistd.h>

using namespace quillon::test;

namespace
{
// Whether the process has an anonymous memory mapping of between `bytes` and 1 MB more: a block
// that big is only ever the capture loop.
bool hasMappingOfSize (pid_t pid, unsigned long bytes)
{
    std::ifstream maps ("/proc/" + std::to_string (pid) + "/maps");
    std::string line;
    while (std::getline (maps, line))
    {
        unsigned long start = 0, end = 0, inode = 0;
        char perms[8] = {};
        if (std::sscanf (line.c_str(), "%lx-%lx %7s %*s %*s %lu", &start, &end, perms, &inode) == 4 && inode == 0
            && end - start >= bytes && end - start <= bytes + (1ul << 20))
            return true;
    }
    return false;
}
} // namespace

TEST (StandaloneRestart, EverySettingIsSavedBackAndTheLoopLengthApplied)
{
    XConnection x;
    ASSERT_TRUE (x.isOpen()) << "no X display";
    const JackServer jack;
    ASSERT_TRUE (jack.isRunning());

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
