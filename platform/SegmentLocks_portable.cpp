/*
 * Ties advisory flock locks to open descriptors, so a lock lasts as long as the object holding it.
 * A WritingMark waits for its exclusive lock and carries on unlocked if the open or lock fails. An
 * ExclusiveFile gives up at once when another descriptor holds the lock, and its reads, writes and
 * truncations go through the descriptor locked in open.
 */
#include "platform/SegmentLocks.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quillon::platform
{
namespace
{
int fdOf (void* handle)
{
    return (int) (intptr_t) handle;
}

int lockRetryingOnSignals (int fd, int operation)
{
    int result;
    // Only an interrupting signal repeats the call; a lock held elsewhere under LOCK_NB ends the
    // loop with an error.
    while ((result = ::flock (fd, operation)) != 0 && errno == EINTR)
    {
    }
    return result;
}
} // namespace

WritingMark::WritingMark (const juce::File& f) : file (f)
{
    handle = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (handle >= 0 && lockRetryingOnSignals (handle, LOCK_EX) != 0)
    {
        ::close (handle);
        handle = -1;
    }
}

WritingMark::~WritingMark()
{
    if (handle >= 0)
        ::close (handle); // drops the lock
}

bool WritingMark::fileIsStillThere() const
{
    // A deleted file that is still open has no link left.
    struct stat info;
    // Asks the open file, not its path, so a renamed file still counts as there.
    if (handle >= 0 && ::fstat (handle, &info) == 0)
        return info.st_nlink > 0;
    return file.existsAsFile();
}

std::unique_ptr<ExclusiveFile> ExclusiveFile::open (const juce::File& file)
{
    const int fd = ::open (file.getFullPathName().toRawUTF8(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return nullptr;
    struct stat info;
    // flock comes last, so a directory or device is turned away before it is locked.
    if (::fstat (fd, &info) != 0 || ! S_ISREG (info.st_mode) || lockRetryingOnSignals (fd, LOCK_EX | LOCK_NB) != 0)
    {
        ::close (fd);
        return nullptr;
    }
    return std::unique_ptr<ExclusiveFile> (new ExclusiveFile ((void*) (intptr_t) fd));
}

ExclusiveFile::~ExclusiveFile()
{
    ::close (fdOf (handle));
}

juce::int64 ExclusiveFile::size() const
{
    struct stat info;
    return ::fstat (fdOf (handle), &info) == 0 ? (juce::int64) info.st_size : -1;
}

bool ExclusiveFile::read (juce::int64 position, void* bytes, size_t count) const
{
    // A short read, as at the file's end, is false though some bytes may have been filled in.
    return ::pread (fdOf (handle), bytes, count, (off_t) position) == (ssize_t) count;
}

bool ExclusiveFile::write (juce::int64 position, const void* bytes, size_t count)
{
    return ::pwrite (fdOf (handle), bytes, count, (off_t) position) == (ssize_t) count;
}

bool ExclusiveFile::truncate (juce::int64 newSize)
{
    return ::ftruncate (fdOf (handle), (off_t) newSize) == 0;
}

void ExclusiveFile::releaseSpacePastEnd()
{
    // Beyond the blocks its bytes fill, a few for the extent tree of a fragmented file at most.
    constexpr juce::int64 bookkeepingBytes = 64 * 1024;
    const int fd = fdOf (handle);
    struct stat info;
    if (::fstat (fd, &info) != 0)
        return;
    const juce::int64 block = juce::jmax ((juce::int64) info.st_blksize, (juce::int64) 512);
    // Rounds up to whole blocks: 10000 bytes in 4096-byte blocks give 12288, so up to 77824
    // allocated bytes are left alone.
    const juce::int64 filled = (info.st_size + block - 1) / block * block;
    if ((juce::int64) info.st_blocks * 512 <= filled + bookkeepingBytes)
        return;
    // A truncate to its own size frees the blocks past its end (FileSpace_portable.cpp).
    if (::ftruncate (fd, info.st_size) != 0)
        return;
    // The truncate may have changed the modification time; this puts it back and leaves the access
    // time as it is.
    const struct timespec times[2] = { { 0, UTIME_OMIT }, info.st_mtim };
    ::futimens (fd, times);
}
} // namespace quillon::platform
