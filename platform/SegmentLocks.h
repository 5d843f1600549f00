#pragma once

#include <juce_core/juce_core.h>

#include <memory>

// How recorders, in this process or in others, keep out of a segment file that one of them is
// still writing. On Linux the writer holds an exclusive advisory lock (flock) on the file, which
// the system drops when the process ends in any way, a kill included; flock locks belong to one
// open file, so two recorders of one process exclude each other too. On Windows the writer's own
// stream already admits no other writer (it shares the file for reading only), so the mark is
// empty there and a mender is refused by the system.
namespace quillon::platform
{
// Held by the writer for as long as its segment file is open. Waits while a mender holds the
// file (a mend takes a moment); marks nothing when the file cannot be opened.
class WritingMark
{
public:
    explicit WritingMark (const juce::File& file);
    ~WritingMark();

    // False once the marked file was deleted (with its folder, say): what is written to it then
    // goes nowhere. One look at the open file, where there is one, not a walk along its path.
    bool fileIsStillThere() const;

    WritingMark (const WritingMark&) = delete;
    WritingMark& operator= (const WritingMark&) = delete;

private:
    juce::File file;
    int handle = -1;
};

// A finished file opened for reading and writing with no other writer or mender on it. Never
// creates a file, and refuses links and anything but a regular file.
class ExclusiveFile
{
public:
    // Nothing when the file is missing, not a regular file, cannot be opened for writing, or is
    // being written or mended by another recorder right now.
    static std::unique_ptr<ExclusiveFile> open (const juce::File& file);
    ~ExclusiveFile();

    juce::int64 size() const;
    // Whole reads and writes at a position; false when not all bytes went.
    bool read (juce::int64 position, void* bytes, size_t count) const;
    bool write (juce::int64 position, const void* bytes, size_t count);
    bool truncate (juce::int64 newSize);
    // Gives back the space set aside for the file (FileSpace.h) that lies past its end, as a killed
    // writer leaves it, keeping its bytes and its modification time (the age retention goes by).
    // Nothing when the file holds no more than its bytes and their bookkeeping.
    void releaseSpacePastEnd();

    ExclusiveFile (const ExclusiveFile&) = delete;
    ExclusiveFile& operator= (const ExclusiveFile&) = delete;

private:
    explicit ExclusiveFile (void* systemHandle) : handle (systemHandle) {}
    void* handle;
};
} // namespace quillon::platform
