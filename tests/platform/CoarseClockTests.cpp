#include "platform/CoarseClock.h"

#include <gtest/gtest.h>

// The coarse clock is the framework's wall clock read at the last tick: never ahead of a precise
// reading taken after it, never more than a tick behind one taken before.
TEST (CoarseClock, FollowsThePreciseClockWithinATick)
{
    const auto tick = quillon::platform::coarseClockTickMs();
    EXPECT_GE (tick, 1);
    EXPECT_LE (tick, 100);
    for (int i = 0; i < 1000; ++i)
    {
        const auto before = juce::Time::currentTimeMillis();
        const auto coarse = quillon::platform::coarseClockMs();
        const auto after = juce::Time::currentTimeMillis();
        ASSERT_GE (coarse, before - tick) << "read " << i;
        ASSERT_LE (coarse, after) << "read " << i;
    }
}
