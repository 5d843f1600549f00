#pragma once

#include <string>

namespace quillon::test
{
// Points HOME and the XDG folders at a fresh folder under /tmp for the lifetime of the object, so
// the processor's default recording folder, the temporary folder and settings files all land in
// it; the folder is deleted again afterwards. On Windows only the temporary folder moves there. Plain C++ (no framework), so that every test and
// benchmark main can use it, whichever framework build it links.
class ScopedUserFolders
{
public:
    explicit ScopedUserFolders (const char* namePrefix);
    ~ScopedUserFolders();

    ScopedUserFolders (const ScopedUserFolders&) = delete;
    ScopedUserFolders& operator= (const ScopedUserFolders&) = delete;

    const std::string home;
};
} // namespace quillon::test
