#pragma once

#include <juce_core/juce_core.h>

// The wall clock as the audio thread reads it once a block: the time the system last stored at
// its timer tick, which costs a few nanoseconds where the framework's precise reading costs tens.
namespace quillon::platform
{
// Milliseconds since 1970 (UTC), on the clock juce::Time::currentTimeMillis reads; at most one
// timer tick (coarseClockTickMs) behind it, never ahead. Wait-free: no system call, no lock.
juce::int64 coarseClockMs() noexcept;

// The longest the coarse clock stays behind the precise one, in whole milliseconds (rounded up).
juce::int64 coarseClockTickMs() noexcept;
} // namespace quillon::platform
