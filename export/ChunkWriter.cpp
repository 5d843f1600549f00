#include "export/ChunkWriter.h"

#include <cstdint>
#include <new>
#include <system_error>

namespace quillon
{
ChunkWriter::ChunkWriter (juce::OutputStream& s, size_t bytes, int slotCount)
    : stream (s), chunkBytes (bytes)
{
    // The ring is had up front, as much of it as memory allows: a ring short of a few chunks only
    // lets the fillers run less far ahead. One chunk is given back so that the fillers' own pieces
    // still fit where memory ran out.
    slots.resize ((size_t) juce::jmax (1, slotCount));
    size_t had = 0;
    for (; had < slots.size(); ++had)
    {
        try
        {
            slots[had].data.malloc (chunkBytes);
        }
        catch (const std::bad_alloc&)
        {
            break;
        }
    }
    if (had == 0)
        throw std::bad_alloc();
    slots.resize (had < slots.size() && had > 1 ? had - 1 : had);
    readyIndex.assign (slots.size(), SIZE_MAX);

    try
    {
        writer = std::thread ([this] { writeChunks(); });
    }
    catch (const std::system_error&)
    {
        // No thread to be had: filled() writes what is ready.
    }
}

ChunkWriter::~ChunkWriter()
{
    fail();
    if (writer.joinable())
        writer.join();
}

char* ChunkWriter::chunkFor (size_t index)
{
    std::unique_lock<std::mutex> held (lock);
    changed.wait (held, [&] { return failed || index < written + slots.size(); });
    if (failed)
        return nullptr;
    return slots[index % slots.size()].data.get();
}

void ChunkWriter::filled (size_t index, size_t bytes)
{
    std::unique_lock<std::mutex> held (lock);
    slots[index % slots.size()].bytes = bytes;
    readyIndex[index % slots.size()] = index;
    if (! writer.joinable())
        writeReady (held);
    held.unlock();
    changed.notify_all();
}

void ChunkWriter::fail()
{
    {
        const std::lock_guard<std::mutex> held (lock);
        failed = true;
    }
    changed.notify_all();
}

bool ChunkWriter::finish (size_t count)
{
    {
        std::unique_lock<std::mutex> held (lock);
        finishing = true;
        changed.notify_all();
        if (writer.joinable())
            changed.wait (held, [&] { return failed || (written >= count && ! writing); });
        else
            writeReady (held);
        failed = failed || written != count;
    }
    changed.notify_all();
    return ! failed;
}

void ChunkWriter::writeChunks()
{
    std::unique_lock<std::mutex> held (lock);
    while (! failed)
    {
        changed.wait (held, [&] { return failed || isReady (written) || finishing; });
        if (failed || ! isReady (written))
            break;
        writeReady (held);
        changed.notify_all();
    }
    writing = false;
    changed.notify_all();
}

void ChunkWriter::writeReady (std::unique_lock<std::mutex>& held)
{
    if (writing)
        return; // the thread writing now takes the ready chunks in turn
    while (! failed && isReady (written))
    {
        auto& slot = slots[written % slots.size()];
        writing = true;
        held.unlock();
        const bool ok = stream.write (slot.data.get(), slot.bytes);
        held.lock();
        writing = false;
        failed = failed || ! ok;
        if (ok)
            ++written;
        changed.notify_all();
    }
}
} // namespace quillon
