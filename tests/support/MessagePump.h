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

// Runs the framework's message loop until `done` or the time is up, calling `step` every 50 ms: for
// tests whose windows need the real loop (a drag out to another program). The framework's loop
// cannot be restarted once stopped, so this runs once per process.
template <typename Step, typename Condition>
void runLoopUntil (Step step, Condition done, int milliseconds)
{
    struct Driver : juce::Timer
    {
        Driver (Step s, Condition d, juce::uint32 e) : step (s), done (d), end (e) {}
        void timerCallback() override
        {
            step();
            if (done() || juce::Time::getMillisecondCounter() > end)
            {
                stopTimer();
                juce::MessageManager::getInstance()->stopDispatchLoop();
            }
        }
        Step step;
        Condition done;
        juce::uint32 end;
    } driver (step, done, juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds);
    driver.startTimer (50);
    juce::MessageManager::getInstance()->runDispatchLoop();
}

// Delivers every message that is waiting.
inline void runPendingMessages()
{
    while (juce::dispatchNextMessageOnSystemQueue (true))
    {
    }
}
} // namespace quillon::test
