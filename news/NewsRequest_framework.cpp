// The request through the framework's web stream, whose cancel closes the system's handles: on
// Windows that ends a blocking call at once. Linux uses NewsRequest_curl.cpp.
#include "news/NewsRequest.h"

#if ! (JUCE_LINUX || JUCE_BSD)

#include "news/NewsService.h"

namespace orvane
{
struct NewsRequest::Connection
{
    juce::CriticalSection lock;
    bool cancelled = false;
    juce::WebInputStream* stream = nullptr; // while fetch runs
};

NewsRequest::NewsRequest (const juce::URL& addressToGet) : address (addressToGet), connection (std::make_unique<Connection>()) {}

NewsRequest::~NewsRequest() = default;

void NewsRequest::cancel()
{
    const juce::ScopedLock sl (connection->lock);
    connection->cancelled = true;
    if (connection->stream != nullptr)
        connection->stream->cancel();
}

std::optional<juce::MemoryBlock> NewsRequest::fetch()
{
    juce::WebInputStream stream (address, false);
    stream.withConnectionTimeout (newsConnectTimeoutMs).withNumRedirectsToFollow (newsMaxRedirects);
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
            if (body->getSize() + (size_t) n > (size_t) maxNewsBodyBytes)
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
} // namespace orvane

#endif
