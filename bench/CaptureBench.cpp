// The audio callback's cost (capture into the loop, peaks, disk feed) beside its floor: the two
// copies every captured frame needs anyway, into a loop-sized ring and into a queue-sized ring,
// one per channel the block carries. Both are fed the same blocks of the same audio and timed in
// alternating batches of the same benchmark, so drift of the machine moves both alike; the
// counter `vsFloor` is their ratio. Every timed block really reaches the recorder's queue: a batch
// is at most half the queue, and the queue is drained between batches with the clock stopped.
#include "plugin/QuillonProcessor.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

using namespace quillon;

namespace
{
using Clock = std::chrono::steady_clock;

constexpr double rate = 48000.0;
constexpr int sourceFrames = 1 << 17; // 2.7 s, a whole number of blocks of every size measured

enum Signal
{
    music, // a decaying tone every half second over a little noise, with silent gaps
    steady // a tone plus noise throughout
};

juce::AudioBuffer<float> sourceAudio (Signal signal, int channels)
{
    juce::AudioBuffer<float> audio (channels, sourceFrames);
    juce::Random random (7);
    for (int ch = 0; ch < channels; ++ch)
        for (int k = 0; k < sourceFrames; ++k)
        {
            const double t = k / rate;
            const double tone = std::sin (2.0 * juce::MathConstants<double>::pi * (220.0 + 110.0 * ch) * t);
            const float noise = random.nextFloat() - 0.5f;
            float value = (float) (0.6 * tone) + 0.2f * noise;
            if (signal == music)
            {
                const double phase = std::fmod (t, 0.5);
                value = phase < 0.35 ? (float) (std::exp (-12.0 * phase) * 0.8 * tone) + 0.02f * noise : 0.0f;
            }
            audio.setSample (ch, k, value);
        }
    return audio;
}

// Copies blocks into a ring of `length` frames per channel at an advancing position.
struct Ring
{
    Ring (int channels, int frames) : length (frames), data (channels, frames) { data.clear(); }

    void write (const float* const* block, int n)
    {
        const int first = juce::jmin (n, length - position);
        for (int ch = 0; ch < data.getNumChannels(); ++ch)
        {
            std::memcpy (data.getWritePointer (ch, position), block[ch], sizeof (float) * (size_t) first);
            std::memcpy (data.getWritePointer (ch), block[ch] + first, sizeof (float) * (size_t) (n - first));
        }
        position = (position + n) % length;
    }

    int length, position = 0;
    juce::AudioBuffer<float> data;
};

void CaptureVsTwoCopies (benchmark::State& state)
{
    const int n = (int) state.range (0);
    const int channels = (int) state.range (1);
    const auto signal = (Signal) state.range (2);
    const int loopFrames = (int) (rate * (double) state.range (3));

    QuillonProcessor processor;
    const auto layout = channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    processor.setBusesLayout ({ { layout }, { layout } });
    processor.recorder.setFolder ({}); // the queue is drained but nothing is written to disk
    processor.prepareToPlay (rate, n);
    processor.setDuration ((double) state.range (3));

    Ring loop (channels, loopFrames);
    Ring queue (channels, DiskRecorder::queueCapacity);

    // The host's blocks: views into the source, handed out in order to both.
    auto audio = sourceAudio (signal, channels);
    std::vector<juce::AudioBuffer<float>> blocks;
    for (int offset = 0; offset + n <= sourceFrames; offset += n)
        blocks.emplace_back (audio.getArrayOfWritePointers(), channels, offset, n);

    juce::MidiBuffer midi;
    // Starting from an empty queue, a batch this long cannot find it full.
    const int blocksPerBatch = DiskRecorder::queueCapacity / 2 / n;
    size_t next = 0;

    const auto timeCapture = [&] {
        const auto start = Clock::now();
        for (int b = 0; b < blocksPerBatch; ++b)
        {
            processor.processBlock (blocks[(next + (size_t) b) % blocks.size()], midi);
            benchmark::ClobberMemory();
        }
        return std::chrono::duration<double> (Clock::now() - start).count();
    };
    const auto timeFloor = [&] {
        const auto start = Clock::now();
        for (int b = 0; b < blocksPerBatch; ++b)
        {
            const auto* block = blocks[(next + (size_t) b) % blocks.size()].getArrayOfReadPointers();
            loop.write (block, n);
            queue.write (block, n);
            benchmark::ClobberMemory();
        }
        return std::chrono::duration<double> (Clock::now() - start).count();
    };

    double captureSeconds = 0.0, floorSeconds = 0.0;
    juce::int64 batches = 0;
    for (auto _ : state)
    {
        // Alternating order, so neither always runs on the caches the other left.
        double capture, floor;
        if (batches % 2 == 0)
        {
            capture = timeCapture();
            floor = timeFloor();
        }
        else
        {
            floor = timeFloor();
            capture = timeCapture();
        }
        next += (size_t) blocksPerBatch;
        captureSeconds += capture;
        floorSeconds += floor;
        ++batches;
        state.SetIterationTime (capture);

        processor.recorder.notify(); // cuts the disk thread's idle poll short
        while (processor.recorder.getNumQueuedFrames() > 0)
            std::this_thread::yield();
    }

    if (processor.writePosition.load() != batches * blocksPerBatch * (juce::int64) n)
        state.SkipWithError ("a block was not captured");
    const double blocksTimed = (double) (batches * blocksPerBatch);
    state.counters["vsFloor"] = captureSeconds / floorSeconds;
    state.counters["captureNsPerBlock"] = captureSeconds * 1e9 / blocksTimed;
    state.counters["floorNsPerBlock"] = floorSeconds * 1e9 / blocksTimed;
    state.SetItemsProcessed ((juce::int64) blocksTimed * n);
}

void cases (benchmark::internal::Benchmark* b)
{
    for (int n : { 32, 128, 512, 2048 })
        for (int channels : { 1, 2 })
        {
            for (int signal : { music, steady })
                b->Args ({ n, channels, signal, 30 });
            b->Args ({ n, channels, music, 900 });
        }
    b->ArgNames ({ "frames", "channels", "steady", "loopSeconds" });
}
} // namespace

BENCHMARK (CaptureVsTwoCopies)->Apply (cases)->UseManualTime();
