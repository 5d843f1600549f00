#include "platform/CoarseClock.h"

#include <time.h>

namespace quillon::platform
{
namespace
{
#ifdef CLOCK_REALTIME_COARSE
constexpr clockid_t coarseClock = CLOCK_REALTIME_COARSE; // read from the vDSO's page, at the tick
#else
constexpr clockid_t coarseClock = CLOCK_REALTIME;
#endif
} // namespace

juce::int64 coarseClockMs() noexcept
{
    timespec now;
    clock_gettime (coarseClock, &now);
    return (juce::int64) now.tv_sec * 1000 + now.tv_nsec / 1000000;
}

juce::int64 coarseClockTickMs() noexcept
{
    timespec tick;
    if (clock_getres (coarseClock, &tick) != 0)
        return 1;
    return juce::jmax ((juce::int64) 1, ((juce::int64) tick.tv_sec * 1000000000 + tick.tv_nsec + 999999) / 1000000);
}
} // namespace quillon::platform
