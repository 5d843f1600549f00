#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <optional>

namespace orvane
{
// One GET of an address, made on the calling thread, that any other thread can cancel in every
// state of the connection (resolving, connecting, a proxy's tunnel, the TLS handshake, waiting for
// or reading the reply): the waiting call then returns at once. It honours the system's proxy
// settings, follows up to newsMaxRedirects redirects and gives up after newsConnectTimeoutMs
// without a connection.
class NewsRequest
{
public:
    explicit NewsRequest (const juce::URL& address);
    ~NewsRequest();

    // Makes the request (once): the whole body, or nothing when there was no answer, the body is
    // larger than maxNewsBodyBytes (the rest is never read) or the request was cancelled.
    std::optional<juce::MemoryBlock> fetch();
    // From any thread, before or during fetch.
    void cancel();

private:
    struct Connection; // the platform's request under way
    const juce::URL address;
    std::unique_ptr<Connection> connection;

    JUCE_DECLARE_NON_COPYABLE (NewsRequest)
};
} // namespace orvane
