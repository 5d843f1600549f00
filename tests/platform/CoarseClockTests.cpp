#include "platform/CoarseClock.h"
#include "plugin/TimelineMarks.h"

#include <gtest/gtest.h>

#include <thread>

// The coarse clock is the framework's wall clock read at the last tick: never ahead of a precise
// reading taken after it, and behind one taken before by far less than the timeline marks'
// tolerance, the smallest margin any reader of it has. Some reads follow a short sleep, after
// which the tick's update tends to be late.
TEST (CoarseClock, FollowsThePreciseClockFarInsideTheMarksTolerance)
{
    constexpr auto farInsideMs = quillon::TimelineMarks::clockToleranceMs / 2;
    for (int i = 0; i < 1000; ++i)
    {
        if (i % 100 == 0)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        const auto before = juce::Time::currentTimeMillis();
        const auto coarse = quillon::platform::coarseClockMs();
        const auto after = juce::Time::currentTimeMillis();
        ASSERT_GT (coarse, before - farInsideMs) << "read " << i;
        ASSERT_LE (coarse, after) << "read " << i;
    }
}
