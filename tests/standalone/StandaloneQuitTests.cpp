// The real standalone quits as fast with its news request stalled behind a proxy (one that never
// accepts, never answers, stalls the TLS handshake in its tunnel or trickles its reply) as with
// no network at all, whether its window is closed or it gets SIGTERM.
#include "support/ScopedEnvironment.h"
#include "support/StallingProxy.h"
#include "support/StandaloneSession.h"
#include "support/Waiting.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <iostream>

using namespace quillon::test;

namespace
{
enum class Quit
{
    closeWindow,
    terminate
};

// Starts the standalone, waits until its news request is under way and quits it: the time from
// the request to quit to the process's end, or nothing when it did not end cleanly.
std::optional<double> millisecondsToQuit (const XConnection& x, Quit quit, const StallingProxy* proxy)
{
    Standalone app;
    const auto window = app.waitForWindow (x);
    EXPECT_NE (window, 0u) << "no window";
    if (window == 0)
        return {};
    // The editor's feed asks as soon as the window is open; a proxy that accepts shows it.
    if (proxy != nullptr && ! waitFor ([proxy] { return ! proxy->requestLines().empty(); }, 10000))
    {
        ADD_FAILURE() << "the news request never reached the proxy";
        return {};
    }
    juce::Thread::sleep (300);

    const auto start = std::chrono::steady_clock::now();
    const auto exitCode = quit == Quit::closeWindow ? app.closeWindow (x)
                                                    : (app.running().signal (SIGTERM) ? app.running().waitForExit (20000) : std::nullopt);
    const auto elapsed = std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ (exitCode, 0) << "not a clean exit";
    if (exitCode != 0)
        return {};
    return elapsed;
}
} // namespace

TEST (StandaloneQuit, AStalledNewsRequestDoesNotDelayClosingOrTerminating)
{
    XConnection x;
    ASSERT_TRUE (x.isOpen()) << "no X display";
    const JackServer jack;
    ASSERT_TRUE (jack.isRunning()) << jack.whyNotRunning();
    seedWrapperSettings (false);

    for (const auto quit : { Quit::closeWindow, Quit::terminate })
    {
        const char* how = quit == Quit::closeWindow ? "window closed" : "SIGTERM";
        SCOPED_TRACE (how);
        // A closed port of this machine as the proxy: the request fails at once.
        const auto baseline = [&] {
            const ScopedEnvironment allProxy ("all_proxy", "http://127.0.0.1:9");
            return millisecondsToQuit (x, quit, nullptr);
        }();
        ASSERT_TRUE (baseline.has_value());
        std::cout << how << ", no network: quit in " << *baseline << " ms\n";

        using Stall = StallingProxy::Stall;
        for (const auto stall : { Stall::neverAccepts, Stall::neverAnswers, Stall::tunnelsThenStalls, Stall::trickles })
        {
            SCOPED_TRACE (StallingProxy::nameOf (stall));
            const StallingProxy proxy (stall);
            const ScopedEnvironment allProxy ("all_proxy", proxy.address().c_str());
            const ScopedEnvironment httpsProxy ("https_proxy", proxy.address().c_str());
            const auto elapsed = millisecondsToQuit (x, quit, stall == Stall::neverAccepts ? nullptr : &proxy);
            ASSERT_TRUE (elapsed.has_value());
            std::cout << how << ", " << StallingProxy::nameOf (stall) << ": quit in " << *elapsed << " ms\n";
            // Waiting for the stalled request costs seconds (the rest of the 5 s connect
            // time-out); the bound leaves room for a busy machine.
            EXPECT_LT (*elapsed, *baseline + 1000.0);
        }
    }
}
