#include "export/HistoryFrames.h"

#include <new>

namespace quillon
{
bool HistoryFrames::read (juce::int64 start, int frames, juce::AudioBuffer<float>& piece)
{
    try
    {
        piece.setSize (2, frames, false, false, true);
        std::unique_ptr<RunReader> reader;
        {
            const std::lock_guard<std::mutex> held (idleLock);
            if (! idle.empty())
            {
                reader = std::move (idle.back());
                idle.pop_back();
            }
        }
        if (reader == nullptr)
            reader = std::make_unique<RunReader> (run);
        const bool complete = reader->read (start, frames, piece);
        const std::lock_guard<std::mutex> held (idleLock);
        idle.push_back (std::move (reader));
        return complete;
    }
    catch (const std::bad_alloc&)
    {
        return false; // no memory for a reader or its buffer: the clip fails, the host goes on
    }
}
} // namespace quillon
