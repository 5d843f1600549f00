#pragma once

#include "news/NewsItem.h"

#include <juce_data_structures/juce_data_structures.h>

#include <functional>
#include <memory>

namespace quillon
{
// Fetches the product's news once in the background when created, picks the first item the user
// has not dismissed and hands it to `onNews` on the message thread. Dismissals are kept per user
// in a properties file that every instance of the product shares.
class NewsFeed
{
public:
    using Callback = std::function<void (const NewsItem*)>;

    // Fetches from the service at `serviceRoot`: scheme, host and port (the product's:
    // newsServiceRoot).
    NewsFeed (Callback onNews, const juce::URL& serviceRoot);
    // Cancels a running fetch, which stops at once whatever the network does, and waits for it;
    // a delivery still queued then finds no feed.
    ~NewsFeed();

    // The news state file, opened on the first call.
    juce::PropertiesFile* getProps();
    // The dismissed identifiers, oldest first.
    juce::StringArray getDismissed();
    // Closes the current item; it is remembered as dismissed unless its identifier is "test".
    void dismiss (const juce::String& id);

    // How the news state file is opened (application "news", ".settings", folder "Orvane Audio").
    static juce::PropertiesFile::Options stateFileOptions();

    static constexpr int maxDismissed = 50;

    Callback onNews;
    // One thread, named "Pool".
    juce::ThreadPool pool { 1 };
    std::unique_ptr<juce::PropertiesFile> props;
    NewsItem current;

private:
    // On the message thread, with the "items" the fetch found (void when there were none).
    void deliver (const juce::var& items);

    JUCE_DECLARE_WEAK_REFERENCEABLE (NewsFeed)
    JUCE_DECLARE_NON_COPYABLE (NewsFeed)
};
} // namespace quillon
