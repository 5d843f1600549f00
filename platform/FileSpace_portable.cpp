#include "platform/FileSpace.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quillon::platform
{
namespace
{
#if defined(__linux__)
// A truncate to the size the file has: ext4 and tmpfs free the space set aside past a file's end
// on any truncate, to the same size too.
void truncateToOwnSize (int fd)
{
    struct stat info;
    if (::fstat (fd, &info) != 0)
        return;
    while (::ftruncate (fd, info.st_size) != 0 && errno == EINTR)
    {
    }
}
#endif
} // namespace

bool reserveSpace (const juce::File& file, juce::int64 bytes)
{
#if defined(__linux__)
    const int fd = ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return true;
    int result;
    while ((result = ::fallocate (fd, FALLOC_FL_KEEP_SIZE, 0, (off_t) bytes)) != 0 && errno == EINTR)
    {
    }
    const bool noRoom = result != 0 && errno == ENOSPC;
    // ext4 keeps what it allocated before it ran out: that room belongs to the other files.
    if (noRoom)
        truncateToOwnSize (fd);
    ::close (fd);
    return ! noRoom;
#else
    juce::ignoreUnused (file, bytes);
    return true;
#endif
}

void releaseSpacePastEnd (const juce::File& file)
{
#if defined(__linux__)
    const int fd = ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return;
    truncateToOwnSize (fd);
    ::close (fd);
#else
    juce::ignoreUnused (file);
#endif
}
} // namespace quillon::platform
