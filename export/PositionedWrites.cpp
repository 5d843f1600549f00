#include "export/PositionedWrites.h"

namespace quillon
{
bool PositionedWrites::write (juce::int64 position, const void* data, size_t bytes)
{
    // Held across both calls, so no other write moves the stream between the seek and its bytes.
    const std::lock_guard<std::mutex> held (lock);
    if (failed.load())
        return false;
    if (! (stream.setPosition (position) && stream.write (data, bytes)))
        failed.store (true);
    // fail() takes no lock, so it can turn even a successful write's result to false.
    return ! failed.load();
}
} // namespace quillon
