#include "PathCallCounter.h"

#include <atomic>
#include <cstdarg>
#include <cstring>
#include <fcntl.h>
#include <list>
#include <string>
#include <sys/stat.h>

extern "C" int __real_mkdir (const char* path, mode_t mode);
extern "C" int __real_open (const char* path, int flags, ...);

namespace
{
// The folder being watched. Each counter's path is kept for the life of the process, so a thread
// that read the pointer just before the counter ended still reads valid text.
std::list<std::string> watchedPaths;
std::atomic<const std::string*> watched { nullptr };
std::atomic<int> mkdirs { 0 }, opens { 0 };

bool isWatched (const char* path)
{
    const auto* folder = watched.load();
    return folder != nullptr && path != nullptr && std::strncmp (path, folder->c_str(), folder->size()) == 0
        && (path[folder->size()] == '/' || path[folder->size()] == 0);
}
} // namespace

extern "C" int __wrap_mkdir (const char* path, mode_t mode)
{
    if (isWatched (path))
        ++mkdirs;
    return __real_mkdir (path, mode);
}

extern "C" int __wrap_open (const char* path, int flags, ...)
{
    mode_t mode = 0;
    if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE)
    {
        va_list args;
        va_start (args, flags);
        mode = (mode_t) va_arg (args, int);
        va_end (args);
    }
    if (isWatched (path))
        ++opens;
    return __real_open (path, flags, mode);
}

namespace quillon::test
{
PathCallCounter::PathCallCounter (const juce::File& folder)
{
    mkdirs = 0;
    opens = 0;
    watched = &watchedPaths.emplace_back (folder.getFullPathName().toStdString());
}

PathCallCounter::~PathCallCounter()
{
    watched = nullptr;
}

int PathCallCounter::mkdirCalls() const
{
    return mkdirs.load();
}

int PathCallCounter::openCalls() const
{
    return opens.load();
}
} // namespace quillon::test
