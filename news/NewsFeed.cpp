/*
 * Fetches the news once on a pool thread, chooses at most one item on the message thread and
 * remembers which ones were closed. The constructor queues the job, whose result travels through
 * callAsync to deliver. That skips the stored identifiers, sets the current item and calls onNews.
 * dismiss acts on that same current item and writes its identifier to the properties file, where a
 * later feed's deliver finds it.
 */
#include "news/NewsFeed.h"

#include "news/NewsFetchJob.h"
#include "news/NewsService.h"

#include <juce_events/juce_events.h>

namespace quillon
{
namespace
{
const juce::Identifier dismissedKey ("dismissed");
const juce::String testItemId ("test");

// The built-in item that ORVANE_NEWS_TEST=1 puts first.
juce::var testItem()
{
    auto* item = new juce::DynamicObject();
    item->setProperty ("id", testItemId);
    item->setProperty ("kind", "update");
    item->setProperty ("title", "Version 1.1 is out");
    item->setProperty ("body", "Test message (ORVANE_NEWS_TEST=1). Faster loading and two new effects.");
    item->setProperty ("url", makerHomePage);
    return juce::var (item);
}

NewsItem itemFrom (const juce::var& candidate)
{
    NewsItem item;
    item.id = candidate["id"].toString();
    item.kind = candidate["kind"].toString() == "update" ? "UPDATE" : "NEWS";
    item.title = candidate["title"].toString();
    item.body = candidate["body"].toString();
    item.url = candidate["url"].toString();
    // Any other link is dropped, and the item then counts as having none: the card shows no arrow
    // or "Read more" and a click opens nothing.
    if (! item.url.startsWith ("https://"))
        item.url = {};
    return item;
}
} // namespace

NewsFeed::NewsFeed (Callback callback, const juce::URL& serviceRoot)
    : onNews (std::move (callback))
{
    // The job only ever holds a weak reference: a feed destroyed before the answer arrives is
    // simply not found by the delivery.
    juce::WeakReference<NewsFeed> self (this);
    pool.addJob (new NewsFetchJob (newsRequestFor (serviceRoot),
                                   [self] (const juce::var& items) {
                                       // This runs on the pool thread, so the weak reference is
                                       // only resolved inside the queued call, on the message
                                       // thread.
                                       juce::MessageManager::callAsync ([self, items] {
                                           if (auto* feed = self.get())
                                               feed->deliver (items);
                                       });
                                   }),
                 true);
}

NewsFeed::~NewsFeed()
{
    // Asking the job to exit cancels its request, which returns at once: the wait is short, and no
    // thread of the feed outlives it (nor the module that holds its code).
    pool.removeAllJobs (true, newsJobStopTimeoutMs);
    // From here on a delivery still in the message queue gets null from its weak reference and
    // does nothing.
    masterReference.clear();
}

juce::PropertiesFile::Options NewsFeed::stateFileOptions()
{
    juce::PropertiesFile::Options options;
    options.applicationName = "news";
    options.filenameSuffix = ".settings";
    options.folderName = "Orvane Audio";
    options.osxLibrarySubFolder = "Application Support";
    options.commonToAllUsers = false;
    options.ignoreCaseOfKeyNames = false;
    options.doNotSave = false;
    options.millisecondsBeforeSaving = 3000;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.processLock = nullptr;
    return options;
}

juce::PropertiesFile* NewsFeed::getProps()
{
    if (props == nullptr)
        props = std::make_unique<juce::PropertiesFile> (stateFileOptions());
    return props.get();
}

juce::StringArray NewsFeed::getDismissed()
{
    return juce::StringArray::fromTokens (getProps()->getValue (dismissedKey.toString()), ",", "");
}

void NewsFeed::dismiss (const juce::String& id)
{
    // The empty check matters because current.id is empty too when no item is open, and the
    // comparison alone would let it through.
    if (id.isEmpty() || id != current.id)
        return;
    if (id != testItemId)
    {
        auto dismissed = getDismissed();
        dismissed.add (id);
        // The oldest identifiers go first: with 50 stored, adding another removes the one at index
        // 0.
        while (dismissed.size() > maxDismissed)
            dismissed.remove (0);
        getProps()->setValue (dismissedKey.toString(), dismissed.joinIntoString (","));
        // Written now and not after the 3000 ms save delay, so a feed created right afterwards can
        // already read it.
        getProps()->saveIfNeeded();
    }
    current = {};
}

void NewsFeed::deliver (const juce::var& items)
{
    juce::Array<juce::var> candidates;
    // Added before the fetched items, so it wins the search below; as dismiss does not store its
    // identifier, it comes back with the next feed.
    if (juce::SystemStats::getEnvironmentVariable ("ORVANE_NEWS_TEST", {}) == "1")
        candidates.add (testItem());
    if (const auto* array = items.getArray())
        candidates.addArray (*array);

    const auto dismissed = getDismissed();
    for (const auto& candidate : candidates)
    {
        const auto id = candidate["id"].toString();
        if (id.isNotEmpty() && ! dismissed.contains (id))
        {
            current = itemFrom (candidate);
            break;
        }
    }

    // The pointer refers to this feed's own member, which dismiss resets, so a receiver that needs
    // the item longer has to copy it.
    if (onNews)
        onNews (current.id.isNotEmpty() ? &current : nullptr);
}
} // namespace quillon
