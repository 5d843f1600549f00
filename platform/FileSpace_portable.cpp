#include "platform/FileSpace.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace quillon::platform
{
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
    ::close (fd);
    return ! noRoom;
#else
    juce::ignoreUnused (file, bytes);
    return true;
#endif
}
} // namespace quillon::platform
