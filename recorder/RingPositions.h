#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>

namespace quillon
{
// The two ends of a single-producer, single-consumer ring of `capacity` slots (a power of two),
// of which at most capacity - 1 are filled, as with juce::AbstractFifo. Each end is moved by its
// own thread only and published with a release store; the other thread reads it with an acquire
// load, so the slots it covers are seen filled (by the consumer) or done with (by the producer).
// Neither side runs a locked instruction, and the producer looks at the consumer's end only when
// the end it saw last leaves too little room.
template <int capacity>
class RingPositions
{
    static_assert (capacity > 1 && (capacity & (capacity - 1)) == 0);

public:
    // Where n slots lie in the ring: from start1 on, then from start2 on where they wrap.
    struct Span
    {
        int start1 = 0, size1 = 0, start2 = 0, size2 = 0;
    };

    // Producer. Whether n more slots fit now.
    bool hasRoomFor (int n) noexcept
    {
        const auto end = writeEnd.load (std::memory_order_relaxed); // only this thread moves it
        if (room (end, seenReadEnd) >= n)
            return true;
        seenReadEnd = readEnd.load (std::memory_order_acquire);
        return room (end, seenReadEnd) >= n;
    }

    // Producer. The next n slots at the write end; n must fit (hasRoomFor).
    Span toWrite (int n) const noexcept { return spanAt (writeEnd.load (std::memory_order_relaxed), n); }

    // Producer. Publishes n slots written at the write end.
    void finishedWrite (int n) noexcept
    {
        writeEnd.store (writeEnd.load (std::memory_order_relaxed) + (std::uint32_t) n, std::memory_order_release);
    }

    // Any thread. Filled slots, at this instant.
    int numReady() const noexcept
    {
        return (int) (writeEnd.load (std::memory_order_acquire) - readEnd.load (std::memory_order_acquire));
    }

    // Consumer. Up to n filled slots at the read end.
    Span toRead (int n) const noexcept
    {
        const auto end = readEnd.load (std::memory_order_relaxed); // only this thread moves it
        const int ready = (int) (writeEnd.load (std::memory_order_acquire) - end);
        return spanAt (end, juce::jmax (0, juce::jmin (n, ready)));
    }

    // Consumer. Frees n slots at the read end.
    void finishedRead (int n) noexcept
    {
        readEnd.store (readEnd.load (std::memory_order_relaxed) + (std::uint32_t) n, std::memory_order_release);
    }

private:
    static int room (std::uint32_t write, std::uint32_t read) noexcept { return capacity - 1 - (int) (write - read); }

    static Span spanAt (std::uint32_t end, int n) noexcept
    {
        // The ends run on freely and wrap together; only their difference and low bits count.
        const int start = (int) (end & (std::uint32_t) (capacity - 1));
        const int first = juce::jmin (n, capacity - start);
        return { start, first, 0, n - first };
    }

    // Each end on a cache line of its own, so moving one does not take the other's line away.
    alignas (64) std::atomic<std::uint32_t> writeEnd { 0 };
    std::uint32_t seenReadEnd = 0; // the producer's last look at readEnd
    alignas (64) std::atomic<std::uint32_t> readEnd { 0 };
};
} // namespace quillon
