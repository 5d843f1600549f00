#include "support/UserFolderIsolation.h"

#include <cstdlib>
#include <filesystem>
#include <stdlib.h>
#include <system_error>

#if defined(_WIN32)
#include <windows.h>
#endif

namespace quillon::test
{
namespace
{
#if defined(_WIN32)
// The shell's user folders come from the profile, not from the environment, so the Windows tests
// run in a Wine prefix of their own; what can be moved is the temporary folder (TMP, read first,
// and TEMP), which becomes the run's scratch folder.
std::string makeHome (const char* namePrefix)
{
    std::error_code error;
    const auto base = std::filesystem::temp_directory_path (error);
    for (unsigned number = GetCurrentProcessId();; ++number)
    {
        const auto folder = base / (std::string (namePrefix) + "-" + std::to_string (number));
        if (std::filesystem::create_directory (folder, error))
        {
            _wputenv_s (L"TMP", folder.c_str());
            _wputenv_s (L"TEMP", folder.c_str());
            return folder.string();
        }
        if (error)
            std::abort();
    }
}
#else
std::string makeHome (const char* namePrefix)
{
    std::string pattern = std::string ("/tmp/") + namePrefix + "-XXXXXX";
    if (mkdtemp (pattern.data()) == nullptr)
        std::abort();
    setenv ("HOME", pattern.c_str(), 1);
    setenv ("XDG_CONFIG_HOME", (pattern + "/.config").c_str(), 1);
    setenv ("XDG_CACHE_HOME", (pattern + "/.cache").c_str(), 1);
    setenv ("XDG_DATA_HOME", (pattern + "/.local/share").c_str(), 1);
    return pattern;
}
#endif
} // namespace

ScopedUserFolders::ScopedUserFolders (const char* namePrefix) : home (makeHome (namePrefix)) {}

ScopedUserFolders::~ScopedUserFolders()
{
    std::error_code ignored;
    std::filesystem::remove_all (home, ignored);
}
} // namespace quillon::test
