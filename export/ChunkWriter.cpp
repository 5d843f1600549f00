#include "export/ChunkWriter.h"

#include <cstdint>
#include <system_error>

namespace quillon
{
ChunkWriter::ChunkWriter (juce::OutputStream& s, size_t bytes, int slotCount)
    : stream (s), chunkBytes (bytes), slots ((size_t) juce::jmax (1, slotCount)), readyIndex (slots.size(), SIZE_MAX)
{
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
    auto& slot = slots[index % slots.size()];
    held.unlock();
    // Only this filler touches the slot until it is handed back.
    if (slot.data == nullptr)
        slot.data.malloc (chunkBytes); // throws std::bad_alloc
    return slot.data.get();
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
