#include "news/NewsFetchJob.h"

#include "news/NewsService.h"

namespace quillon
{
namespace
{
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
    : juce::ThreadPoolJob ("news"), request (requestToMake, { newsConnectTimeoutMs, newsMaxRedirects, (size_t) maxNewsBodyBytes }), onItems (std::move (onItemsToCall))
{
    addListener (this);
}

NewsFetchJob::~NewsFetchJob()
{
    removeListener (this);
}

juce::ThreadPoolJob::JobStatus NewsFetchJob::runJob()
{
    const auto body = request.fetch();
    onItems (body.has_value() ? itemsOf (juce::String::createStringFromData (body->getData(), (int) body->getSize())) : juce::var());
    return jobHasFinished;
}

void NewsFetchJob::exitSignalSent()
{
    // Called on the thread that removes the job; the fetch on the pool thread returns at once.
    request.cancel();
}

juce::var NewsFetchJob::itemsOf (const juce::String& body)
{
    if (! nestingWithin (body, maxJsonDepth))
        return {};
    const auto parsed = juce::JSON::parse (body);
    return parsed["items"];
}
} // namespace quillon
