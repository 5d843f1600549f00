#pragma once

#include <chrono>
#include <functional>
#include <thread>

namespace quillon::test
{
// Polls until the predicate holds or the time is up; returns the predicate's last value. For
// work on other threads (the disk thread, a file being written); messages are not dispatched.
inline bool waitFor (const std::function<bool()>& condition, int timeoutMs = 20000)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (timeoutMs);
    while (! condition())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return condition();
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    }
    return true;
}
} // namespace quillon::test
