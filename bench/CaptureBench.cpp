// The audio callback's cost (capture into the loop, peaks, disk feed) beside its floor: the two
// copies every captured frame needs anyway, into a loop-sized ring and into a queue-sized ring.
// Every timed block really reaches the recorder's queue: the blocks are timed in batches of at
// most half the queue, and the queue is drained between batches with the clock stopped.
#include "plugin/QuillonProcessor.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <thread>

namespace
{
constexpr double rate = 48000.0;

juce::AudioBuffer<float> sineBlock (int n)
{
    juce::AudioBuffer<float> block (2, n);
    for (int ch = 0; ch < 2; ++ch)
        for (int k = 0; k < n; ++k)
            block.setSample (ch, k, 0.5f * std::sin (0.01f * (float) k + (float) ch));
    return block;
}

// Copies a block into a ring of `length` frames per channel at an advancing position.
struct Ring
{
    explicit Ring (int frames) : length (frames), data (2, frames) { data.clear(); }

    void write (const juce::AudioBuffer<float>& block)
    {
        const int n = block.getNumSamples();
        const int first = juce::jmin (n, length - position);
        for (int ch = 0; ch < 2; ++ch)
        {
            std::memcpy (data.getWritePointer (ch, position), block.getReadPointer (ch), sizeof (float) * (size_t) first);
            std::memcpy (data.getWritePointer (ch), block.getReadPointer (ch, first), sizeof (float) * (size_t) (n - first));
        }
        position = (position + n) % length;
    }

    int length, position = 0;
    juce::AudioBuffer<float> data;
};

void TwoCopiesFloor (benchmark::State& state)
{
    const int n = (int) state.range (0);
    Ring loop ((int) (rate * (double) state.range (1)));
    Ring queue (DiskRecorder::queueCapacity);
    const auto block = sineBlock (n);
    for (auto _ : state)
    {
        loop.write (block);
        queue.write (block);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed (state.iterations() * n);
}

void ProcessBlock (benchmark::State& state)
{
    const int n = (int) state.range (0);
    QuillonProcessor processor;
    processor.recorder.setFolder ({}); // the queue is drained but nothing is written to disk
    processor.prepareToPlay (rate, n);
    processor.setDuration ((double) state.range (1));
    auto block = sineBlock (n);
    juce::MidiBuffer midi;
    // Starting from an empty queue, a batch this long cannot find it full.
    const int blocksPerBatch = DiskRecorder::queueCapacity / 2 / n;
    int inBatch = 0;
    for (auto _ : state)
    {
        processor.processBlock (block, midi);
        benchmark::ClobberMemory();
        if (++inBatch == blocksPerBatch)
        {
            state.PauseTiming();
            processor.recorder.notify(); // cuts the disk thread's idle poll short
            while (processor.recorder.getNumQueuedFrames() > 0)
                std::this_thread::yield();
            inBatch = 0;
            state.ResumeTiming();
        }
    }
    state.SetItemsProcessed (state.iterations() * n);
}

void blockSizesAndLoops (benchmark::internal::Benchmark* b)
{
    for (int seconds : { 30, 900 })
        for (int n : { 32, 128, 512, 2048 })
            b->Args ({ n, seconds });
    b->ArgNames ({ "frames", "loopSeconds" });
}
} // namespace

BENCHMARK (TwoCopiesFloor)->Apply (blockSizesAndLoops);
BENCHMARK (ProcessBlock)->Apply (blockSizesAndLoops);
