#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <optional>

// One GET of an address, made on the calling thread, that any other thread can cancel in every
// state of the connection (resolving, connecting, a proxy's tunnel, the TLS handshake, waiting for
// or reading the reply): the waiting call then returns at once. The framework's web stream cannot
// be woken so on Linux, where it waits in select until its connect time-out whatever its cancel
// does; so Linux drives libcurl itself, and Windows keeps the framework's stream, whose cancel
// closes the system's handles and so ends a blocking call.
namespace quillon::platform
{
class CancellableGet
{
public:
    struct Limits
    {
        int connectTimeoutMs;
        int maxRedirects;
        size_t maxBodyBytes;
    };

    // Honours the system's proxy settings, follows up to limits.maxRedirects redirects and gives
    // up after limits.connectTimeoutMs without a connection.
    CancellableGet (const juce::URL& address, Limits limits);
    ~CancellableGet();

    // Makes the request (once): the whole body, or nothing when there was no answer, the body is
    // larger than limits.maxBodyBytes (the rest is never read) or the request was cancelled.
    std::optional<juce::MemoryBlock> fetch();
    // From any thread, before or during fetch.
    void cancel();

private:
    struct Connection; // the platform's request under way
    const juce::URL address;
    const Limits limits;
    std::unique_ptr<Connection> connection;

    JUCE_DECLARE_NON_COPYABLE (CancellableGet)
};
} // namespace quillon::platform
