// The built plug-in in a host, its editor's news request stalled behind a proxy (one that never
// accepts, never answers, stalls the TLS handshake in its tunnel or trickles its reply): closing
// the editor and unloading the instance return at once, and no thread of its feed is left.
#include "HostedPlugin.h"
#include "support/ScopedEnvironment.h"
#include "support/StallingProxy.h"
#include "support/ThreadNames.h"
#include "support/Waiting.h"

#include <gtest/gtest.h>

#include <chrono>
#include <iostream>

using namespace quillon::test;

namespace
{
template <typename Step>
double millisecondsFor (Step&& step)
{
    const auto start = std::chrono::steady_clock::now();
    step();
    return std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count();
}

// Waiting for the stalled request costs seconds (the rest of the 5 s connect time-out); the
// bound leaves room for a busy machine.
constexpr double boundMs = 750.0;
} // namespace

TEST (Vst3News, ClosingTheEditorAndUnloadingWhileTheNewsRequestIsStalledReturnAtOnce)
{
    const int poolsBefore = threadsNamed ("Pool");
    using Stall = StallingProxy::Stall;
    for (const auto stall : { Stall::neverAccepts, Stall::neverAnswers, Stall::tunnelsThenStalls, Stall::trickles })
    {
        const auto* name = StallingProxy::nameOf (stall);
        SCOPED_TRACE (name);
        const StallingProxy proxy (stall);
        const ScopedEnvironment allProxy ("all_proxy", proxy.address().c_str());
        const ScopedEnvironment httpsProxy ("https_proxy", proxy.address().c_str());

        auto plugin = loadBuiltPlugin();
        ASSERT_NE (plugin, nullptr);
        // Opens an editor and waits until its news request is under way.
        const auto openEditor = [&] {
            const auto requests = proxy.requestLines().size();
            std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditor());
            EXPECT_NE (editor, nullptr);
            if (stall != Stall::neverAccepts)
                EXPECT_TRUE (waitFor ([&] { return proxy.requestLines().size() > requests; }, 10000)) << "no request";
            juce::Thread::sleep (300);
            return editor;
        };

        auto editor = openEditor();
        const auto closeMs = millisecondsFor ([&] { editor.reset(); });
        EXPECT_LT (closeMs, boundMs);

        // A host that unloads the instance closes its editor first.
        editor = openEditor();
        const auto unloadMs = millisecondsFor ([&] {
            editor.reset();
            plugin.reset();
        });
        EXPECT_LT (unloadMs, boundMs);
        // The framework's threads are detached: one that has finished still takes a moment to
        // leave the process. One still waiting on the network would stay for seconds.
        EXPECT_TRUE (waitFor ([&] { return threadsNamed ("Pool") == poolsBefore; }, 1000));
        std::cout << name << ": editor closed in " << closeMs << " ms, editor and instance gone in " << unloadMs << " ms\n";
    }
}
