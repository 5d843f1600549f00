// Ending a feed: a service that accepts and never answers must not hold up its destruction, and
// a delivery that arrives after the feed is gone does nothing.
#include "NewsFixture.h"

#include "news/NewsPoolReaper.h"

#include <chrono>

using namespace quillon::test;

TEST_F (NewsTest, DestroyingTheFeedWhileTheServiceNeverAnswersReturnsAtOnce)
{
    server.neverAnswer();
    // Right after the request, and while the network library sits in one of its one-second waits.
    for (const int waitMs : { 0, 1100 })
    {
        const int before = server.requestCount();
        auto feed = std::make_unique<FeedUnderTest> (server.root());
        ASSERT_TRUE (pumpUntil ([&] { return server.requestCount() > before; }));
        juce::Thread::sleep (waitMs);

        const auto start = std::chrono::steady_clock::now();
        feed.reset();
        const auto elapsed = std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count();
        // Waiting for the cancelled request would take up to a second, or the 5 s time-out.
        EXPECT_LT (elapsed, 500.0) << "after " << waitMs << " ms";
        std::cout << "feed destroyed in " << elapsed << " ms, " << waitMs << " ms after its request\n";

        // The cancelled fetch ends soon after and its pool goes with it.
        EXPECT_TRUE (pumpUntil ([] { return orvane::NewsPoolReaper::pending() == 0; }, 3000));
    }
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
    auto feed = std::make_unique<orvane::NewsFeed> ([&called] (const orvane::NewsItem*) { called = true; }, server.root());
    // The job finishes and posts its delivery; no message runs until the feed is gone.
    const auto until = juce::Time::getMillisecondCounter() + 15000;
    while (feed->pool->getNumJobs() > 0 && juce::Time::getMillisecondCounter() < until)
        juce::Thread::sleep (1);
    ASSERT_EQ (feed->pool->getNumJobs(), 0);
    feed.reset();
    drainMessages();
    EXPECT_FALSE (called);
}
