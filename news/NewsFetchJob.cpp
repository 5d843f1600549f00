#include "news/NewsFetchJob.h"

#include "news/NewsService.h"

namespace orvane
{
namespace
{
// The framework opens libcurl when the first request is made and does not survive a system
// without it, so the request is only made when the library can be opened.
bool webRequestsAvailable()
{
#if (JUCE_LINUX || JUCE_BSD) && JUCE_USE_CURL && JUCE_LOAD_CURL_SYMBOLS_LAZILY
    static const bool available = [] {
        for (const auto* name : { "libcurl.so", "libcurl.so.4", "libcurl.so.3" })
        {
            juce::DynamicLibrary library;
            if (library.open (name))
                return true;
        }
        return false;
    }();
    return available;
#else
    return true;
#endif
}

// True when no array or object in the JSON text is nested deeper than maxDepth.
bool nestingWithin (const juce::String& text, int maxDepth)
{
    int depth = 0;
    bool inString = false, escaped = false;
    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = *p;
        if (inString)
        {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
        }
        else if (c == '"')
            inString = true;
        else if (c == '[' || c == '{')
        {
            if (++depth > maxDepth)
                return false;
        }
        else if (c == ']' || c == '}')
            --depth;
    }
    return true;
}
} // namespace

NewsFetchJob::NewsFetchJob (const juce::URL& requestToMake, ItemsCallback onItemsToCall)
    : juce::ThreadPoolJob ("news"), request (requestToMake), onItems (std::move (onItemsToCall))
{
    addListener (this);
}

NewsFetchJob::~NewsFetchJob()
{
    removeListener (this);
}

juce::ThreadPoolJob::JobStatus NewsFetchJob::runJob()
{
    onItems (fetchItems());
    return jobHasFinished;
}

void NewsFetchJob::exitSignalSent()
{
    // Called on the thread that removes the job. Cancelling makes the blocked connect or read
    // return on the pool thread.
    const juce::ScopedLock sl (streamLock);
    if (openStream != nullptr)
        openStream->cancel();
}

juce::var NewsFetchJob::fetchItems()
{
    if (! webRequestsAvailable())
        return {};

    juce::WebInputStream stream (request, false);
    stream.withConnectionTimeout (newsConnectTimeoutMs).withNumRedirectsToFollow (5);
    {
        const juce::ScopedLock sl (streamLock);
        openStream = &stream;
    }
    // Once the stream is published, an exit signal either cancels it or is seen here.
    std::optional<juce::String> body;
    if (! shouldExit() && stream.connect (nullptr))
        body = readBody (stream);
    {
        const juce::ScopedLock sl (streamLock);
        openStream = nullptr;
    }
    return body.has_value() ? itemsOf (*body) : juce::var();
}

std::optional<juce::String> NewsFetchJob::readBody (juce::WebInputStream& stream)
{
    juce::MemoryBlock body;
    char chunk[8192];
    for (;;)
    {
        if (shouldExit())
            return {};
        const int n = stream.read (chunk, (int) sizeof (chunk));
        if (n <= 0)
            break;
        if (body.getSize() + (size_t) n > (size_t) maxNewsBodyBytes)
            return {}; // dropped, and the rest is never read
        body.append (chunk, (size_t) n);
    }
    if (shouldExit())
        return {};
    return juce::String::createStringFromData (body.getData(), (int) body.getSize());
}

juce::var NewsFetchJob::itemsOf (const juce::String& body)
{
    if (! nestingWithin (body, maxJsonDepth))
        return {};
    const auto parsed = juce::JSON::parse (body);
    return parsed["items"];
}
} // namespace orvane
