// Takes the place of the C library's getaddrinfo for the whole program (the test program exports
// its symbols, so a library opened later binds to this one) and hands every other name on to it.
#include "StalledLookups.h"

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <dlfcn.h>
#include <mutex>
#include <netdb.h>

namespace quillon::test
{
namespace
{
std::mutex lock;
std::condition_variable changed;
int entered = 0, blocked = 0;
bool released = false;
} // namespace

int stalledLookupsEntered()
{
    const std::lock_guard<std::mutex> sl (lock);
    return entered;
}

int stalledLookupsBlocked()
{
    const std::lock_guard<std::mutex> sl (lock);
    return blocked;
}

void releaseStalledLookups()
{
    const std::lock_guard<std::mutex> sl (lock);
    released = true;
    changed.notify_all();
}
} // namespace quillon::test

extern "C" int getaddrinfo (const char* node, const char* service, const addrinfo* hints, addrinfo** result)
{
    using namespace quillon::test;
    if (node != nullptr && std::strcmp (node, stalledHostName) == 0)
    {
        std::unique_lock<std::mutex> sl (lock);
        ++entered;
        ++blocked;
        changed.wait_for (sl, std::chrono::seconds (10), [] { return released; });
        --blocked;
        return EAI_AGAIN;
    }
    static const auto next = reinterpret_cast<int (*) (const char*, const char*, const addrinfo*, addrinfo**)> (dlsym (RTLD_NEXT, "getaddrinfo"));
    return next (node, service, hints, result);
}
