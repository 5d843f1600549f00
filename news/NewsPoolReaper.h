#pragma once

#include <juce_events/juce_events.h>

#include <memory>
#include <vector>

namespace orvane
{
// Takes over the pools of destroyed feeds whose fetch was asked to stop but has not returned yet
// (a cancelled request can sit in the network library's wait for up to a second), and deletes
// each once its job is done, or at the framework's shutdown at the latest. A window that closes
// thus never waits for the network, and no pool thread outlives the framework. Message thread.
class NewsPoolReaper : private juce::DeletedAtShutdown, private juce::Timer
{
public:
    // Deletes the pool now if its jobs are done, else later.
    static void adopt (std::unique_ptr<juce::ThreadPool> pool);
    // Pools taken over and not yet deleted.
    static int pending();

    ~NewsPoolReaper() override;

    JUCE_DECLARE_SINGLETON_SINGLETHREADED (NewsPoolReaper, false)

private:
    NewsPoolReaper() = default;
    void timerCallback() override;

    std::vector<std::unique_ptr<juce::ThreadPool>> pools;
};
} // namespace orvane
