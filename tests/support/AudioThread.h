#pragma once

#include "plugin/QuillonProcessor.h"
#include "support/TestSignals.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

namespace quillon::test
{
// The audio side of a host: runs blocks of signature audio through processBlock under the
// callback lock until destroyed, as fast as it can or with a pause after every block.
struct AudioThread
{
    AudioThread (QuillonProcessor& p, int blockSize, std::chrono::microseconds pauseAfterBlock = {})
        : processor (p), pause (pauseAfterBlock), thread ([this, blockSize] { run (blockSize); })
    {
    }

    ~AudioThread()
    {
        stop = true;
        thread.join();
    }

    void run (int blockSize)
    {
        juce::MidiBuffer midi;
        juce::AudioBuffer<float> block (2, blockSize);
        juce::int64 frame = 0;
        while (! stop)
        {
            for (int ch = 0; ch < 2; ++ch)
                for (int k = 0; k < blockSize; ++k)
                    block.setSample (ch, k, signature (frame + k, ch));
            {
                const juce::ScopedLock callback (processor.getCallbackLock());
                processor.processBlock (block, midi);
            }
            frame += blockSize;
            blocks.fetch_add (1);
            blocks.notify_all();
            if (pause.count() > 0)
                std::this_thread::sleep_for (pause);
        }
    }

    // Sleeps until the blocks are done: a waiter spinning here would take the core the audio
    // thread needs on a machine with few of them.
    void waitForBlocks (int count)
    {
        const auto target = blocks.load() + count;
        for (auto seen = blocks.load(); seen < target; seen = blocks.load())
            blocks.wait (seen);
    }

    QuillonProcessor& processor;
    const std::chrono::microseconds pause;
    std::atomic<bool> stop { false };
    std::atomic<long> blocks { 0 };
    std::thread thread;
};

// The absolute frame (modulo 2^20) a signature value was made for, or -1.
inline juce::int64 frameOf (float value)
{
    if (value == 0.0f)
        return -1;
    return (juce::int64) std::llround (std::abs (value) * (float) (1 << 21)) - 1;
}
} // namespace quillon::test
