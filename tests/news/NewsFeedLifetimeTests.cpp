// Ending a feed: a service or proxy that stalls the request in any way must not hold up its
// destruction, no thread of the feed outlives it, and a delivery that arrives after the feed is
// gone does nothing.
#include "NewsFixture.h"
#include "StalledLookups.h"
#include "news/NewsService.h"

#include "support/StallingProxy.h"
#include "support/ThreadNames.h"
#include "support/Waiting.h"

#include <chrono>
#include <iostream>

using namespace quillon::test;

namespace
{
double millisecondsToDestroy (std::unique_ptr<quillon::NewsFeed>& feed)
{
    const auto start = std::chrono::steady_clock::now();
    feed.reset();
    return std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count();
}

// Waiting for the stalled request costs seconds (up to the 5 s connect time-out). The cancel wakes
// it at once, but may land in a step of the network library that runs on the processor: reading
// the certificate store as the TLS handshake starts takes tens of milliseconds, and many times
// that under a sanitizer. The bounds leave room for a busy machine.
#if defined(__has_feature)
#if __has_feature(thread_sanitizer) || __has_feature(address_sanitizer)
#define QUILLON_SANITIZED 1
#endif
#endif
#ifdef QUILLON_SANITIZED
constexpr double destroyBoundMs = 2500.0;
#else
constexpr double destroyBoundMs = 750.0;
#endif

// The framework's threads are detached: one that has finished still takes a moment to leave the
// process. A thread still waiting on the network would stay for seconds.
bool poolThreadsEnd (int left)
{
    return waitFor ([left] { return threadsNamed ("Pool") == left; }, 1000);
}
} // namespace

TEST_F (NewsTest, DestroyingTheFeedWhileTheServiceNeverAnswersReturnsAtOnce)
{
    server.neverAnswer();
    // Right after the request, and while the network library sits in one of its one-second waits.
    for (const int waitMs : { 0, 1100 })
    {
        const int before = server.requestCount();
        auto feed = std::make_unique<quillon::NewsFeed> ([] (const quillon::NewsItem*) {}, server.root());
        ASSERT_TRUE (pumpUntil ([&] { return server.requestCount() > before; }));
        juce::Thread::sleep (waitMs);
        const auto elapsed = millisecondsToDestroy (feed);
        EXPECT_LT (elapsed, destroyBoundMs) << "after " << waitMs << " ms";
        std::cout << "feed destroyed in " << elapsed << " ms, " << waitMs << " ms after its request\n";
        EXPECT_TRUE (poolThreadsEnd (0));
    }
}

TEST_F (NewsTest, TheProductsFeedBehindAStalledProxyIsDestroyedAtOnce)
{
    using Stall = StallingProxy::Stall;
    for (const auto stall : { Stall::neverAccepts, Stall::neverAnswers, Stall::tunnelsThenStalls, Stall::trickles })
    {
        SCOPED_TRACE (StallingProxy::nameOf (stall));
        StallingProxy proxy (stall);
        const ScopedEnvironment allProxy ("all_proxy", proxy.address().c_str());
        const ScopedEnvironment httpsProxy ("https_proxy", proxy.address().c_str());
        // Right away, and at points inside the network library's waits of up to a second.
        for (const int waitMs : { 0, 300, 1100 })
        {
            const auto before = proxy.requestLines().size();
            auto feed = std::make_unique<quillon::NewsFeed> ([] (const quillon::NewsItem*) {}, juce::URL (quillon::newsServiceRoot));
            if (stall != Stall::neverAccepts)
            {
                ASSERT_TRUE (waitFor ([&] { return proxy.requestLines().size() > before; }));
                EXPECT_EQ (proxy.requestLines().back(), "CONNECT news.orvaneaudio.com:443 HTTP/1.1");
            }
            juce::Thread::sleep (waitMs);
            const auto elapsed = millisecondsToDestroy (feed);
            EXPECT_LT (elapsed, destroyBoundMs) << "after " << waitMs << " ms";
            std::cout << StallingProxy::nameOf (stall) << ": feed destroyed in " << elapsed << " ms, " << waitMs << " ms after its request\n";
            EXPECT_TRUE (poolThreadsEnd (0));
        }
    }
}

TEST_F (NewsTest, TheProductsFeedIsDestroyedAtOnceWhileAProxyNameIsLookedUp)
{
    const std::string proxy = std::string ("http://") + stalledHostName + ":3128";
    const ScopedEnvironment allProxy ("all_proxy", proxy.c_str());
    const ScopedEnvironment httpsProxy ("https_proxy", proxy.c_str());
    auto feed = std::make_unique<quillon::NewsFeed> ([] (const quillon::NewsItem*) {}, juce::URL (quillon::newsServiceRoot));
    ASSERT_TRUE (waitFor ([] { return stalledLookupsEntered() > 0; }));
    juce::Thread::sleep (300);
    const auto elapsed = millisecondsToDestroy (feed);
    EXPECT_LT (elapsed, destroyBoundMs);
    std::cout << "looking up the proxy: feed destroyed in " << elapsed << " ms\n";

    // The pool's thread is gone; the network library's resolver thread, started from it (and so
    // under its name), is left in the lookup, which no call can interrupt, and ends with it.
    EXPECT_EQ (stalledLookupsBlocked(), 1);
    EXPECT_TRUE (poolThreadsEnd (1));
    releaseStalledLookups();
    EXPECT_TRUE (waitFor ([] { return threadsNamed ("Pool") == 0; }));
    EXPECT_EQ (stalledLookupsBlocked(), 0);
}

TEST_F (NewsTest, AServiceThatNeverAnswersEndsInNoItemAfterTheTimeOut)
{
    server.neverAnswer();
    FeedUnderTest feed (server.root());
    const auto start = juce::Time::getMillisecondCounter();
    ASSERT_TRUE (feed.delivered());
    EXPECT_FALSE (feed.item.has_value());
    EXPECT_LT (juce::Time::getMillisecondCounter() - start, 7000u);
}

TEST_F (NewsTest, ADeliveryQueuedForADestroyedFeedDoesNothing)
{
    server.serve (R"({"items":[{"id":"a"}]})");
    bool called = false;
    auto feed = std::make_unique<quillon::NewsFeed> ([&called] (const quillon::NewsItem*) { called = true; }, server.root());
    // The job finishes and posts its delivery; no message runs until the feed is gone.
    const auto until = juce::Time::getMillisecondCounter() + 15000;
    while (feed->pool.getNumJobs() > 0 && juce::Time::getMillisecondCounter() < until)
        juce::Thread::sleep (1);
    ASSERT_EQ (feed->pool.getNumJobs(), 0);
    feed.reset();
    drainMessages();
    EXPECT_FALSE (called);
}
