#include "platform/SegmentLocks.h"

#include <windows.h>

namespace quillon::platform
{
// The writer's stream is opened with read sharing only: no other handle can write the file.
WritingMark::WritingMark (const juce::File& f) : file (f) {}
WritingMark::~WritingMark() = default;
bool WritingMark::fileIsStillThere() const { return file.existsAsFile(); }

std::unique_ptr<ExclusiveFile> ExclusiveFile::open (const juce::File& file)
{
    // Read sharing only, like the writer: refused while a writer or another mender has it open,
    // and keeps both out until it is closed. A reparse point (a link) is opened, not followed.
    const HANDLE h = CreateFileW (file.getFullPathName().toWideCharPointer(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return nullptr;
    BY_HANDLE_FILE_INFORMATION info;
    if (GetFileType (h) != FILE_TYPE_DISK || ! GetFileInformationByHandle (h, &info)
        || (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0)
    {
        CloseHandle (h);
        return nullptr;
    }
    return std::unique_ptr<ExclusiveFile> (new ExclusiveFile (h));
}

ExclusiveFile::~ExclusiveFile()
{
    CloseHandle (handle);
}

juce::int64 ExclusiveFile::size() const
{
    LARGE_INTEGER size;
    return GetFileSizeEx (handle, &size) ? (juce::int64) size.QuadPart : -1;
}

namespace
{
OVERLAPPED at (juce::int64 position)
{
    OVERLAPPED where {};
    where.Offset = (DWORD) (position & 0xffffffff);
    where.OffsetHigh = (DWORD) (position >> 32);
    return where;
}
} // namespace

bool ExclusiveFile::read (juce::int64 position, void* bytes, size_t count) const
{
    auto where = at (position);
    DWORD done = 0;
    return ReadFile (handle, bytes, (DWORD) count, &done, &where) && done == count;
}

bool ExclusiveFile::write (juce::int64 position, const void* bytes, size_t count)
{
    auto where = at (position);
    DWORD done = 0;
    return WriteFile (handle, bytes, (DWORD) count, &done, &where) && done == count;
}

bool ExclusiveFile::truncate (juce::int64 newSize)
{
    LARGE_INTEGER size;
    size.QuadPart = newSize;
    return SetFilePointerEx (handle, size, nullptr, FILE_BEGIN) && SetEndOfFile (handle);
}

// Nothing is set aside for a file here (FileSpace_windows.cpp).
void ExclusiveFile::releaseSpacePastEnd() {}
} // namespace quillon::platform
