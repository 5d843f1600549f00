#include "support/UserFolderIsolation.h"

#include <cstdlib>
#include <filesystem>
#include <stdlib.h>
#include <system_error>

namespace quillon::test
{
namespace
{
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
} // namespace

ScopedUserFolders::ScopedUserFolders (const char* namePrefix) : home (makeHome (namePrefix)) {}

ScopedUserFolders::~ScopedUserFolders()
{
    std::error_code ignored;
    std::filesystem::remove_all (home, ignored);
}
} // namespace quillon::test
