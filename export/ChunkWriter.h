#pragma once

#include <juce_core/juce_core.h>

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace quillon
{
// Writes a file's data, numbered chunks in order, on a thread of its own while other threads
// fill the next chunks: a filler takes the buffer of chunk k, fills it and hands it back, and the
// writing thread writes each chunk once every chunk before it is written. A ring of several
// chunks is in hand at once, so neither side waits for the other unless it runs a whole ring
// ahead: fillers faster than the file system's copy, or a writing thread kept waiting for a
// processor on a busy machine, cost the other side nothing.
class ChunkWriter
{
public:
    // A ring of up to `slots` chunks of chunkBytes, fewer when memory is short; throws
    // std::bad_alloc when not even one can be had. Without a thread to be had, the chunks are
    // written by the fillers as they complete.
    ChunkWriter (juce::OutputStream& stream, size_t chunkBytes, int slots);

    // Gives up on what is not written yet and waits for the writing thread.
    ~ChunkWriter();

    ChunkWriter (const ChunkWriter&) = delete;
    ChunkWriter& operator= (const ChunkWriter&) = delete;

    // The buffer for chunk `index`, chunkBytes long and uninitialised; waits until the chunk a
    // ring before it is written. Nothing once the writing has failed. Any thread, once per index.
    char* chunkFor (size_t index);

    // Chunk `index` is filled with `bytes`: it is written after the chunks before it.
    void filled (size_t index, size_t bytes);

    // Ends the writing unfinished: nothing more is written, and waiting fillers get no buffer.
    void fail();

    // Waits until the chunks [0, count) are written; true when each reached the stream whole.
    bool finish (size_t count);

private:
    void writeChunks();
    bool isReady (size_t index) const noexcept { return readyIndex[index % slots.size()] == index; }
    // Writes the chunks that are ready, in order; the lock is held on entry and exit.
    void writeReady (std::unique_lock<std::mutex>& held);

    struct Slot
    {
        juce::HeapBlock<char> data;
        size_t bytes = 0;
    };

    juce::OutputStream& stream;
    const size_t chunkBytes;
    std::vector<Slot> slots;
    std::vector<size_t> readyIndex; // per slot, the chunk it holds ready (or none: SIZE_MAX)

    std::mutex lock;
    std::condition_variable changed;
    size_t written = 0; // chunks on the stream
    bool failed = false, finishing = false, writing = false;
    std::thread writer;
};
} // namespace quillon
