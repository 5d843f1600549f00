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
    // Read from the page the kernel updates at its tick.
    FILETIME now;
    GetSystemTimeAsFileTime (&now);
    const auto units = (juce::int64) (((juce::uint64) now.dwHighDateTime << 32) | now.dwLowDateTime);
    return (units - unitsBefore1970) / 10000;
}
} // namespace quillon::platform
