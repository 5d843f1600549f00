// The request through libcurl's multi interface, driven here so that a cancel can wake its wait
// (curl_multi_wakeup): the framework's curl stream sits in select until the connect time-out
// whatever its cancel does. libcurl is opened when the first request is made, so the product
// loads and runs on a system without it (every request then fails).
#include "platform/CancellableGet.h"

#include <curl/curl.h>
#include <dlfcn.h>

#include <mutex>

namespace quillon::platform
{
namespace
{
// A reply slower than this for the connect time-out is given up.
constexpr long slowestBytesPerSecond = 100;
// The longest single wait; a cancel or the network ends it sooner.
constexpr int pollMs = 1000;

struct Curl
{
    decltype (&curl_global_init) globalInit = nullptr;
    decltype (&curl_version_info) versionInfo = nullptr;
    decltype (&curl_easy_init) easyInit = nullptr;
    decltype (&curl_easy_setopt) easySetopt = nullptr;
    decltype (&curl_easy_cleanup) easyCleanup = nullptr;
    decltype (&curl_multi_init) multiInit = nullptr;
    decltype (&curl_multi_add_handle) multiAddHandle = nullptr;
    decltype (&curl_multi_remove_handle) multiRemoveHandle = nullptr;
    decltype (&curl_multi_perform) multiPerform = nullptr;
    decltype (&curl_multi_poll) multiPoll = nullptr;
    decltype (&curl_multi_wakeup) multiWakeup = nullptr;
    decltype (&curl_multi_info_read) multiInfoRead = nullptr;
    decltype (&curl_multi_cleanup) multiCleanup = nullptr;
    juce::String userAgent;

    // Every entry point found (libcurl 7.68 or later), and the library initialised.
    bool usable = false;

    bool lookUp (void* library)
    {
        const auto find = [library] (auto& entry, const char* name) {
            entry = reinterpret_cast<std::remove_reference_t<decltype (entry)>> (dlsym (library, name));
            return entry != nullptr;
        };
        return find (globalInit, "curl_global_init") && find (versionInfo, "curl_version_info")
            && find (easyInit, "curl_easy_init") && find (easySetopt, "curl_easy_setopt")
            && find (easyCleanup, "curl_easy_cleanup") && find (multiInit, "curl_multi_init")
            && find (multiAddHandle, "curl_multi_add_handle") && find (multiRemoveHandle, "curl_multi_remove_handle")
            && find (multiPerform, "curl_multi_perform") && find (multiPoll, "curl_multi_poll")
            && find (multiWakeup, "curl_multi_wakeup") && find (multiInfoRead, "curl_multi_info_read")
            && find (multiCleanup, "curl_multi_cleanup");
    }
};

// Opened once and never closed (RTLD_NODELETE): a lookup that a cancelled request leaves to
// libcurl's resolver thread may finish after this module is unloaded, in the library's code.
const Curl& curl()
{
    static const Curl library = [] {
        Curl found;
        for (const auto* name : { "libcurl.so", "libcurl.so.4", "libcurl.so.3" })
        {
            if (auto* handle = dlopen (name, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE))
            {
                if (found.lookUp (handle))
                {
                    found.usable = found.globalInit (CURL_GLOBAL_DEFAULT) == CURLE_OK;
                    if (const auto* version = found.versionInfo (CURLVERSION_NOW))
                        found.userAgent = juce::String ("curl/") + version->version;
                    break;
                }
                dlclose (handle);
                found = {};
            }
        }
        return found;
    }();
    return library;
}

struct Body
{
    const size_t maxBytes;
    juce::MemoryBlock bytes;
    bool tooLarge = false;

    static size_t write (char* data, size_t size, size_t count, void* self)
    {
        auto& body = *static_cast<Body*> (self);
        const auto n = size * count;
        if (body.bytes.getSize() + n > body.maxBytes)
        {
            body.tooLarge = true;
            return 0; // ends the transfer: the rest is never read
        }
        body.bytes.append (data, n);
        return n;
    }
};
} // namespace

struct CancellableGet::Connection
{
    std::mutex lock;
    bool cancelled = false;
    CURLM* multi = nullptr; // while fetch runs, for cancel's wake-up

    bool isCancelled()
    {
        const std::lock_guard<std::mutex> sl (lock);
        return cancelled;
    }
};

CancellableGet::CancellableGet (const juce::URL& addressToGet, Limits limitsToKeep) : address (addressToGet), limits (limitsToKeep), connection (std::make_unique<Connection>()) {}

CancellableGet::~CancellableGet() = default;

void CancellableGet::cancel()
{
    const std::lock_guard<std::mutex> sl (connection->lock);
    connection->cancelled = true;
    if (connection->multi != nullptr)
        curl().multiWakeup (connection->multi);
}

std::optional<juce::MemoryBlock> CancellableGet::fetch()
{
    const auto& lib = curl();
    if (! lib.usable || connection->isCancelled())
        return {};

    CURLM* multi = lib.multiInit();
    CURL* easy = lib.easyInit();
    Body body { limits.maxBodyBytes };
    const auto url = address.toString (true);
    bool added = false, published = false;
    if (multi != nullptr && easy != nullptr)
    {
        lib.easySetopt (easy, CURLOPT_URL, url.toRawUTF8());
        lib.easySetopt (easy, CURLOPT_NOSIGNAL, 1L);
        lib.easySetopt (easy, CURLOPT_USERAGENT, lib.userAgent.toRawUTF8());
        lib.easySetopt (easy, CURLOPT_FOLLOWLOCATION, 1L);
        lib.easySetopt (easy, CURLOPT_MAXREDIRS, (long) limits.maxRedirects);
        lib.easySetopt (easy, CURLOPT_CONNECTTIMEOUT_MS, (long) limits.connectTimeoutMs);
        lib.easySetopt (easy, CURLOPT_LOW_SPEED_LIMIT, slowestBytesPerSecond);
        lib.easySetopt (easy, CURLOPT_LOW_SPEED_TIME, (long) (limits.connectTimeoutMs + 999) / 1000);
        lib.easySetopt (easy, CURLOPT_WRITEFUNCTION, &Body::write);
        lib.easySetopt (easy, CURLOPT_WRITEDATA, &body);
        // Removing the request then leaves a lookup still running to the resolver thread instead
        // of waiting for it (ignored before libcurl 7.87).
        lib.easySetopt (easy, CURLOPT_QUICK_EXIT, 1L);
        added = lib.multiAddHandle (multi, easy) == CURLM_OK;
    }
    if (added)
    {
        const std::lock_guard<std::mutex> sl (connection->lock);
        published = ! connection->cancelled;
        if (published)
            connection->multi = multi;
    }

    bool complete = false;
    if (published)
    {
        // A cancel sets the flag and then wakes the poll, which returns at once even when the
        // wake-up came before it was entered.
        for (int running = 1; running > 0 && ! connection->isCancelled();)
        {
            if (lib.multiPerform (multi, &running) != CURLM_OK
                || (running > 0 && lib.multiPoll (multi, nullptr, 0, pollMs, nullptr) != CURLM_OK))
                break;
            if (running == 0)
            {
                int queued = 0;
                while (const auto* message = lib.multiInfoRead (multi, &queued))
                    if (message->msg == CURLMSG_DONE && message->easy_handle == easy)
                        complete = message->data.result == CURLE_OK;
            }
        }
        const std::lock_guard<std::mutex> sl (connection->lock);
        connection->multi = nullptr;
        if (connection->cancelled)
            complete = false;
    }

    if (added)
        lib.multiRemoveHandle (multi, easy);
    if (easy != nullptr)
        lib.easyCleanup (easy);
    if (multi != nullptr)
        lib.multiCleanup (multi);

    if (! complete || body.tooLarge)
        return {};
    return std::move (body.bytes);
}
} // namespace quillon::platform
