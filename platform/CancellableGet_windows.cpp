// The request through the framework's web stream, whose cancel closes the system's handles: on
// Windows that ends a blocking call at once. Other systems use CancellableGet_portable.cpp.
#include "platform/CancellableGet.h"

namespace quillon::platform
{
struct CancellableGet::Connection
{
    juce::CriticalSection lock;
    bool cancelled = false;
    juce::WebInputStream* stream = nullptr; // while fetch runs
};

CancellableGet::CancellableGet (const juce::URL& addressToGet, Limits limitsToKeep) : address (addressToGet), limits (limitsToKeep), connection (std::make_unique<Connection>()) {}

CancellableGet::~CancellableGet() = default;

void CancellableGet::cancel()
{
    const juce::ScopedLock sl (connection->lock);
    connection->cancelled = true;
    if (connection->stream != nullptr)
        connection->stream->cancel();
}

std::optional<juce::MemoryBlock> CancellableGet::fetch()
{
    juce::WebInputStream stream (address, false);
    stream.withConnectionTimeout (limits.connectTimeoutMs).withNumRedirectsToFollow (limits.maxRedirects);
    {
        const juce::ScopedLock sl (connection->lock);
        if (connection->cancelled)
            return {};
        connection->stream = &stream;
    }
    const auto isCancelled = [this] {
        const juce::ScopedLock sl (connection->lock);
        return connection->cancelled;
    };

    std::optional<juce::MemoryBlock> body;
    if (stream.connect (nullptr))
    {
        body.emplace();
        char chunk[8192];
        for (int n; ! isCancelled() && (n = stream.read (chunk, (int) sizeof (chunk))) > 0;)
        {
            if (body->getSize() + (size_t) n > limits.maxBodyBytes)
            {
                body.reset(); // dropped, and the rest is never read
                break;
            }
            body->append (chunk, (size_t) n);
        }
    }
    {
        const juce::ScopedLock sl (connection->lock);
        connection->stream = nullptr;
        if (connection->cancelled)
            return {};
    }
    return body;
}
} // namespace quillon::platform
