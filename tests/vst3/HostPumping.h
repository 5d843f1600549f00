#pragma once

#include <juce_events/juce_events.h>

#include <functional>

// The host's message loop, which also serves the plug-in's window, run while a test waits.
namespace quillon::test
{
// Runs the message loop until `done` or the timeout; false on time-out.
inline bool pumpUntil (const std::function<bool()>& done, int timeoutMs)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    while (! done())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    }
    return true;
}

inline void pumpFor (int ms)
{
    pumpUntil ([] { return false; }, ms);
}

// A tool such as xdotool, with the message loop running meanwhile so the plug-in takes the events
// as they come. False when it could not start, did not end within 20 s or failed.
inline bool runWhilePumping (const juce::StringArray& command)
{
    juce::ChildProcess tool;
    if (! tool.start (command, 0))
        return false;
    if (! pumpUntil ([&] { return ! tool.isRunning(); }, 20000))
    {
        tool.kill();
        return false;
    }
    return tool.getExitCode() == 0;
}
} // namespace quillon::test
