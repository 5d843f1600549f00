#pragma once

#include <juce_core/juce_core.h>

#include <array>

namespace quillon
{
// A side queue beside the recorder's frame queue: marks (each with the stream frame it holds from)
// that the audio thread notes before it queues that frame, and the disk thread takes as its
// reading reaches them. Single producer, single consumer, wait-free on both sides.
template <typename Mark, int capacity>
class FrameMarks
{
public:
    // Producer. Whether another mark fits.
    bool hasRoom() const noexcept { return marks.getFreeSpace() > 0; }

    // Producer. Notes a mark; there must be room.
    void add (const Mark& mark) noexcept
    {
        int at, one, unused1, unused2;
        marks.prepareToWrite (1, at, one, unused1, unused2);
        list[(size_t) at] = mark;
        marks.finishedWrite (1);
    }

    // Consumer. Hands every mark at or before stream frame `taken` to `reached`, in order; the
    // frames from `taken` on, at most `wanted`, before the next mark. Read after the frame
    // queue's ready count: a mark is noted before its frames are queued.
    template <typename Reached>
    int framesBeforeNext (juce::int64 taken, int wanted, Reached&& reached)
    {
        for (;;)
        {
            int at, one, unused1, unused2;
            marks.prepareToRead (1, at, one, unused1, unused2);
            if (one == 0)
                return wanted;
            const Mark next = list[(size_t) at];
            if (next.frame > taken)
                return (int) juce::jmin ((juce::int64) wanted, next.frame - taken);
            reached (next);
            marks.finishedRead (1);
        }
    }

private:
    juce::AbstractFifo marks { capacity };
    std::array<Mark, (size_t) capacity> list {};
};
} // namespace quillon
