#pragma once

#include <juce_events/juce_events.h>

#include <functional>

// The framework's own message dispatch (the modal loops that wrap it are compiled out of the
// shared code); it handles one pending message and returns false when there is none.
namespace juce
{
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace quillon::test
{
// Dispatches messages (X events, timers, repaints) until `done` or the time is up; false on time-out.
inline bool pumpUntil (const std::function<bool()>& done, int timeoutMs = 15000)
{
    const auto until = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    while (! done())
    {
        if (juce::Time::getMillisecondCounter() > until)
            return false;
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
    }
    return true;
}

// Delivers every message that is waiting.
inline void runPendingMessages()
{
    while (juce::dispatchNextMessageOnSystemQueue (true))
    {
    }
}
} // namespace quillon::test
