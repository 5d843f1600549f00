// The tests' JACK server: a server that cannot start is reported with its log, at once.
#include "support/ScopedEnvironment.h"
#include "support/ScratchFolders.h"
#include "support/StandaloneSession.h"

#include <gtest/gtest.h>

#include <chrono>

using namespace quillon::test;

TEST (JackServer, AServerThatEndsAtStartUpIsReportedWithItsLogAtOnce)
{
    // A "jackd" first on PATH that prints a line and fails, as a server does that finds its
    // name taken or its driver missing.
    const auto bin = makeScratchFolder ("fake-jackd");
    const auto jackd = bin.getChildFile ("jackd");
    ASSERT_TRUE (jackd.replaceWithText ("#!/bin/sh\necho 'cannot open the dummy driver' >&2\nexit 3\n", false, false, "\n"));
    ASSERT_TRUE (jackd.setExecutePermission (true));
    const std::string path = bin.getFullPathName().toStdString() + ":" + std::getenv ("PATH");
    const ScopedEnvironment fakeFirst ("PATH", path.c_str());

    const auto started = std::chrono::steady_clock::now();
    const JackServer jack;
    EXPECT_LT (std::chrono::steady_clock::now() - started, std::chrono::seconds (5));
    EXPECT_FALSE (jack.isRunning());
    EXPECT_TRUE (jack.whyNotRunning().contains ("status 3")) << jack.whyNotRunning();
    EXPECT_TRUE (jack.whyNotRunning().contains ("cannot open the dummy driver")) << jack.whyNotRunning();
}

TEST (JackServer, ARunningServerSaysNothingAndLeavesTheRegistryWhenStopped)
{
    std::string name;
    {
        const JackServer jack;
        ASSERT_TRUE (jack.isRunning()) << jack.whyNotRunning();
        EXPECT_TRUE (jack.whyNotRunning().isEmpty());
        name = jack.name();
    }
    // Stopped with SIGTERM and waited for: no client finds it any more.
    juce::ChildProcess check;
    ASSERT_TRUE (check.start (juce::StringArray { "jack_wait", "-s", name, "-c" }, juce::ChildProcess::wantStdOut));
    EXPECT_EQ (check.readAllProcessOutput().trim(), "not running");
}
