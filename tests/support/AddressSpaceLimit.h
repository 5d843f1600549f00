#pragma once

#include <cstddef>
#include <fstream>
#include <sys/resource.h>
#include <unistd.h>

namespace quillon::test
{
// Lowers this process's address-space limit for the lifetime of the object, so that a large
// allocation genuinely fails.
struct AddressSpaceLimit
{
    explicit AddressSpaceLimit (size_t headroomBytes)
    {
        getrlimit (RLIMIT_AS, &saved);
        size_t pages = 0;
        std::ifstream ("/proc/self/statm") >> pages;
        rlimit lowered = saved;
        lowered.rlim_cur = pages * (size_t) getpagesize() + headroomBytes;
        applied = setrlimit (RLIMIT_AS, &lowered) == 0;
    }
    ~AddressSpaceLimit() { setrlimit (RLIMIT_AS, &saved); }

    rlimit saved {};
    bool applied = false;
};
} // namespace quillon::test
