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
} // namespace quillon::platform
