#include "news/NewsPoolReaper.h"

#include "news/NewsService.h"

#include <algorithm>

namespace orvane
{
JUCE_IMPLEMENT_SINGLETON (NewsPoolReaper)

void NewsPoolReaper::adopt (std::unique_ptr<juce::ThreadPool> pool)
{
    if (pool == nullptr || pool->getNumJobs() == 0)
        return; // deleted here: its thread is idle and stops at once
    auto* reaper = getInstance();
    reaper->pools.push_back (std::move (pool));
    reaper->startTimer (50);
}

int NewsPoolReaper::pending()
{
    auto* reaper = getInstanceWithoutCreating();
    return reaper != nullptr ? (int) reaper->pools.size() : 0;
}

NewsPoolReaper::~NewsPoolReaper()
{
    // At the framework's shutdown: as long as a stopping job may take.
    for (auto& pool : pools)
        pool->removeAllJobs (true, newsJobStopTimeoutMs);
    clearSingletonInstance();
}

void NewsPoolReaper::timerCallback()
{
    pools.erase (std::remove_if (pools.begin(), pools.end(), [] (const auto& pool) { return pool->getNumJobs() == 0; }),
                 pools.end());
    if (pools.empty())
        stopTimer();
}
} // namespace orvane
