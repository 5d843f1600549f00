#include "platform/DesktopLauncher.h"

// windows.h first: shellapi.h builds on its types.
#include <windows.h>

#include <shellapi.h>

namespace quillon::platform
{
bool openInDesktop (const juce::String& fileOrUrl)
{
    if (fileOrUrl.isEmpty())
        return false;
    // The shell's open verb takes the text as the one thing to open; no command line is formed.
    const auto result = ShellExecuteW (nullptr, L"open", fileOrUrl.toWideCharPointer(), nullptr, nullptr, SW_SHOWNORMAL);
    return reinterpret_cast<INT_PTR> (result) > 32;
}
} // namespace quillon::platform
