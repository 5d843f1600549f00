#pragma once

#include <algorithm>
#include <vector>

namespace quillon::bench
{
// The middle value (the upper middle of an even count), 0 for none: what the paired benchmarks
// report of their per-iteration ratios and times, as it stands still while the machine's other
// load comes and goes.
inline double median (std::vector<double> v)
{
    std::sort (v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}
} // namespace quillon::bench
