#pragma once

#include "platform/CancellableGet.h"

#include <juce_core/juce_core.h>

#include <functional>

namespace quillon
{
// One GET of the news service on a pool thread, handing the answer's "items" (void when there is
// no usable answer) to `onItems` on that thread. Asking the job to exit cancels the request, which
// returns at once whatever state the connection is in, so its owner never waits for the network.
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

    quillon::platform::CancellableGet request;
    const ItemsCallback onItems;
};
} // namespace quillon
