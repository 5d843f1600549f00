#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <optional>

namespace orvane
{
// One GET of the news service on a pool thread, handing the answer's "items" (void when there is
// no usable answer) to `onItems` on that thread. Asking the job to exit cancels the request at
// once, in the connection as well as while the body is read, so its owner never waits for a
// service that accepts and never answers.
class NewsFetchJob final : public juce::ThreadPoolJob, private juce::Thread::Listener
{
public:
    using ItemsCallback = std::function<void (const juce::var& items)>;

    NewsFetchJob (const juce::URL& request, ItemsCallback onItems);
    ~NewsFetchJob() override;

    JobStatus runJob() override;

    // The "items" of a response body, or void: not JSON, no "items" array, or nested too deeply
    // for the parser's recursion to be safe.
    static juce::var itemsOf (const juce::String& body);

    // Arrays and objects nested deeper than this are not news; the parser recurses per level.
    static constexpr int maxJsonDepth = 64;

private:
    void exitSignalSent() override;
    juce::var fetchItems();
    // The whole body as text, or nothing when it is larger than the bound or the job must exit.
    std::optional<juce::String> readBody (juce::WebInputStream& stream);

    const juce::URL request;
    const ItemsCallback onItems;

    juce::CriticalSection streamLock;
    juce::WebInputStream* openStream = nullptr; // the request under way, for exitSignalSent
};
} // namespace orvane
