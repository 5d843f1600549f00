#pragma once

#include "LocalHttpServer.h"
#include "news/NewsFeed.h"
#include "support/MessagePump.h"
#include "support/ScopedEnvironment.h"
#include "support/ScratchFolders.h"

#include <gtest/gtest.h>

#include <optional>

namespace quillon::test
{
// A feed against a test server, recording what it delivers.
struct FeedUnderTest
{
    explicit FeedUnderTest (const juce::URL& root)
        : feed ([this] (const quillon::NewsItem* delivered) {
              ++deliveries;
              item = delivered != nullptr ? std::optional<quillon::NewsItem> (*delivered) : std::nullopt;
          },
                root)
    {
    }

    // Pumps messages until the feed delivered; false on time-out.
    bool delivered()
    {
        return pumpUntil ([this] { return deliveries > 0; });
    }

    int deliveries = 0;
    std::optional<quillon::NewsItem> item;
    quillon::NewsFeed feed;
};

// Lets every message posted so far run (messages are handled in the order they were posted).
inline void drainMessages()
{
    bool reached = false;
    juce::MessageManager::callAsync ([&reached] { reached = true; });
    pumpUntil ([&reached] { return reached; });
}

inline juce::File newsStateFile() { return quillon::NewsFeed::stateFileOptions().getDefaultFile(); }

// The "dismissed" value as another instance of the product would read it from the file.
inline juce::String storedDismissed()
{
    juce::PropertiesFile file (quillon::NewsFeed::stateFileOptions());
    return file.getValue ("dismissed");
}

inline void storeDismissed (const juce::String& value)
{
    juce::PropertiesFile file (quillon::NewsFeed::stateFileOptions());
    file.setValue ("dismissed", value);
    ASSERT_TRUE (file.save());
}

// Each test starts with no news state in the run's own HOME and no test item (the test main
// routes requests to 127.0.0.1 directly and every other one nowhere).
class NewsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (newsStateFile().isAChildOf (scratchHome()));
        newsStateFile().deleteFile();
    }

    ScopedEnvironment noTestItem { "ORVANE_NEWS_TEST", nullptr };
    LocalHttpServer server;
};
} // namespace quillon::test
