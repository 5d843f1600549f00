#pragma once

#include "plugin/QuillonProcessor.h"
#include "support/TestSignals.h"

#include <atomic>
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
        stop = true;
        if (thread.joinable())
            thread.join();
        return rebuilds.load();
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
        }
    }

    QuillonProcessor& processor;
    std::atomic<bool> stop { false };
    std::atomic<int> rebuilds { 0 };
    std::thread thread;
};
} // namespace quillon::test
