#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <mutex>

namespace quillon
{
// Writes runs of bytes into one stream at the positions given, from any thread, one write at a
// time (the file system lets one writer into a file at a time anyway): threads that pack separate
// parts of a file each write their part the moment it is packed, in any order, with no thread
// and no hand-off between them and the file. The first failure ends the writing.
class PositionedWrites
{
public:
    explicit PositionedWrites (juce::OutputStream& s) : stream (s) {}

    // Writes `bytes` at `position`; false when this write or an earlier one failed.
    bool write (juce::int64 position, const void* data, size_t bytes);

    // Ends the writing unfinished: every later write is refused.
    void fail() noexcept { failed.store (true); }
    bool hasFailed() const noexcept { return failed.load(); }

private:
    juce::OutputStream& stream;
    std::mutex lock;
    std::atomic<bool> failed { false };
};
} // namespace quillon
