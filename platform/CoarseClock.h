#pragma once

#include <juce_core/juce_core.h>

// The wall clock as the audio thread reads it once a block: the time the system last stored at
// its timer tick, which costs a few nanoseconds where the framework's precise reading costs tens.
namespace quillon::platform
{
// Milliseconds since 1970 (UTC), on the clock juce::Time::currentTimeMillis reads, never ahead of
// it and behind it by a few milliseconds: the system's timer tick (4 ms on a typical Linux kernel,
// 15.6 ms on Windows), plus however late that tick's update runs. Wait-free: no system call, no
// lock.
juce::int64 coarseClockMs() noexcept;
} // namespace quillon::platform
