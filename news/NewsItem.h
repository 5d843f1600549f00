#pragma once

#include <juce_core/juce_core.h>

namespace quillon
{
// One news item as the indicator shows it.
struct NewsItem
{
    juce::String id;    // unique per item on the service; empty = no item
    juce::String kind;  // badge label: "UPDATE" or "NEWS"
    juce::String title; // headline, one line
    juce::String body;  // message text, may wrap
    juce::String url;   // empty or an https address
};
} // namespace quillon
