#pragma once

#include <juce_core/juce_core.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <sys/mount.h>

namespace quillon::test
{
// A tmpfs of its own mounted on `where` (created if need be) for the lifetime of the object: a
// disk that really fills up, or really is read-only. Needs the right to mount (root, as in CI);
// `mounted` says whether it worked and `error` why not.
class ScopedTmpfs
{
public:
    ScopedTmpfs (const juce::File& where, const char* options) : folder (where)
    {
        folder.createDirectory();
        if (::mount ("tmpfs", folder.getFullPathName().toRawUTF8(), "tmpfs", 0, options) == 0)
            mounted = true;
        else
            error = std::strerror (errno);
    }

    ~ScopedTmpfs()
    {
        if (mounted)
            ::umount2 (folder.getFullPathName().toRawUTF8(), MNT_DETACH);
    }

    ScopedTmpfs (const ScopedTmpfs&) = delete;
    ScopedTmpfs& operator= (const ScopedTmpfs&) = delete;

    bool remount (unsigned long flags, const char* options)
    {
        return ::mount ("tmpfs", folder.getFullPathName().toRawUTF8(), "tmpfs", MS_REMOUNT | flags, options) == 0;
    }

    juce::File folder;
    bool mounted = false;
    std::string error;
};
} // namespace quillon::test
