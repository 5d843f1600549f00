#include "export/HistoryFrames.h"

namespace quillon
{
bool HistoryFrames::read (juce::int64 start, int frames, juce::AudioBuffer<float>& piece)
{
    piece.setSize (2, frames, false, false, true);
    const std::lock_guard<std::mutex> held (readerLock);
    return reader.read (start, frames, piece);
}
} // namespace quillon
