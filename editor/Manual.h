#pragma once

#include <juce_core/juce_core.h>

namespace quillon
{
// The built-in user manual: one small page, pure ASCII, lines joined by line feeds.
extern const char* const manualHtml;

// The maker's social page.
extern const char* const socialPageUrl;

// Writes the manual to "Quillon_Manual.html" in the user's temporary folder (every line feed
// written as CR LF) and opens it in the browser. No network is needed: the page is local.
void openManual();

// Opens the maker's social page in the browser.
void openSocialPage();

// Where openManual writes the page; none when the system names no temporary folder, and then
// openManual does nothing.
juce::File manualFile();
} // namespace quillon
