#pragma once

#include <juce_core/juce_core.h>

namespace quillon
{
// The maker's news service. The product only ever speaks https to this one host.
inline constexpr const char* newsServiceRoot = "https://news.orvaneaudio.com";
// Link of the built-in test item.
inline constexpr const char* makerHomePage = "https://orvaneaudio.com";
// The product's slug on the service and the version it asks news for.
inline constexpr const char* newsProduct = "quillon";
inline constexpr const char* newsProductVersion = JucePlugin_VersionString;

// Bodies above this size are not news: the response is dropped unread past it.
inline constexpr int maxNewsBodyBytes = 1 << 20;
inline constexpr int newsConnectTimeoutMs = 5000;
inline constexpr int newsMaxRedirects = 5;
// How long the feed's destructor waits for its cancelled fetch to stop. A cancelled request returns
// at once, so the wait is short and this bounds only a fault; past it, the pool's own destructor
// waits up to five and a half seconds more and then ends its thread by force.
inline constexpr int newsJobStopTimeoutMs = 7000;

// The service address for a service root: root + "/v1/news?product=quillon&v=<version>".
inline juce::URL newsRequestFor (const juce::URL& serviceRoot)
{
    return serviceRoot.getChildURL ("v1/news")
        .withParameter ("product", newsProduct)
        .withParameter ("v", newsProductVersion);
}
} // namespace quillon
