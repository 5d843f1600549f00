#pragma once

#include <juce_core/juce_core.h>

namespace quillon::platform
{
// Opens a file, a folder or a web address with the desktop's default handler (file manager,
// browser). The text reaches the system as it is, as one argument: no shell sees it, so quotes,
// backquotes or "$(...)" in a folder name or an address are just characters. Returns at once,
// without waiting for the handler; true when the handler was started. Message thread.
bool openInDesktop (const juce::String& fileOrUrl);
} // namespace quillon::platform
