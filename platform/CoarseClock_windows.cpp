#include "platform/CoarseClock.h"

#include <windows.h>

namespace quillon::platform
{
namespace
{
// FILETIME counts 100-ns units from 1601; this many of them lie before 1970.
constexpr juce::int64 unitsBefore1970 = 116444736000000000LL;
} // namespace

juce::int64 coarseClockMs() noexcept
{
    // Read from the page the kernel updates at its tick, the resolution the framework's reading
    // has on this system too.
    FILETIME now;
    GetSystemTimeAsFileTime (&now);
    const auto units = (juce::int64) (((juce::uint64) now.dwHighDateTime << 32) | now.dwLowDateTime);
    return (units - unitsBefore1970) / 10000;
}

juce::int64 coarseClockTickMs() noexcept
{
    DWORD adjustment = 0, increment = 0;
    BOOL disabled = FALSE;
    // The tick in 100-ns units; 15.625 ms unless a program asked the system for a finer timer.
    if (! GetSystemTimeAdjustment (&adjustment, &increment, &disabled) || increment == 0)
        return 16;
    return ((juce::int64) increment + 9999) / 10000;
}
} // namespace quillon::platform
