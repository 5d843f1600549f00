#pragma once

#include "plugin/QuillonProcessor.h"
#include "support/TestSignals.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace quillon::test
{
// A host that, on a thread of its own until destroyed, prepares the processor again and again at
// changing rates (reallocating the loop and the peaks) and runs 60 blocks of audio after each.
struct RebuildingHost
{
    explicit RebuildingHost (QuillonProcessor& p) : processor (p), thread ([this] { run(); }) {}

    ~RebuildingHost() { finish(); }

    // Stops the host and returns how many times it rebuilt the loop.
    int finish()
    {
        {
            const std::lock_guard<std::mutex> held (lock);
            stop = true;
        }
        changed.notify_all();
        if (thread.joinable())
            thread.join();
        return rebuilds.load();
    }

    // How many times it has rebuilt the loop so far.
    int rebuildsSoFar() const { return rebuilds.load(); }

    // Waits until the host rests between two rebuilds, after a rebuild's blocks, and keeps it
    // there until resume(): meanwhile the loop stays as it is.
    void park()
    {
        std::unique_lock<std::mutex> held (lock);
        parkWanted = true;
        changed.wait (held, [this] { return parked || stop; });
    }

    void resume()
    {
        {
            const std::lock_guard<std::mutex> held (lock);
            parkWanted = false;
        }
        changed.notify_all();
    }

    void run()
    {
        juce::MidiBuffer midi;
        auto block = signatureBlock (0, 512);
        for (int i = 0; ! stop; ++i)
        {
            // Rates whose strip columns fall on both sides of the raw/peak threshold.
            processor.prepareToPlay (i % 3 == 0 ? 44100.0 : i % 3 == 1 ? 96000.0
                                                                       : 192000.0,
                                     512);
            for (int b = 0; b < 60 && ! stop; ++b)
            {
                const juce::ScopedLock callback (processor.getCallbackLock());
                processor.processBlock (block, midi);
            }
            rebuilds.fetch_add (1);

            std::unique_lock<std::mutex> held (lock);
            if (parkWanted && ! stop)
            {
                parked = true;
                changed.notify_all();
                changed.wait (held, [this] { return ! parkWanted || stop; });
                parked = false;
            }
        }
    }

    QuillonProcessor& processor;
    std::atomic<bool> stop { false };
    std::atomic<int> rebuilds { 0 };
    std::mutex lock;
    std::condition_variable changed;
    bool parkWanted = false, parked = false; // under lock
    std::thread thread;
};
} // namespace quillon::test
