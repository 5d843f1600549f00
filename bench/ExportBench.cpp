// Exporting a whole 15-minute, 48 kHz stereo loop of music-like audio (silence trim, WAV write)
// beside its floor: one write(2) of the very bytes of the clip file into a new file in the same
// folder. The two alternate within each iteration, the order flipping every iteration, so drift
// on a busy machine moves both; the ratio of the pair is the figure.
//
// Beside it, how long the message thread is kept from starting the drag, for a 5- and a 15-minute
// loop.
#include "bench/support/Median.h"
#include "export/ClipExport.h"
#include "export/ClipInProgress.h"
#include "plugin/LoopAccess.h"
#include "plugin/QuillonProcessor.h"
#include "wav/ClipFolder.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fcntl.h>
#include <map>
#include <memory>
#include <unistd.h>
#include <vector>

using namespace quillon;

namespace
{
constexpr double rate = 48000.0;
using Clock = std::chrono::steady_clock;

double secondsSince (Clock::time_point start) { return std::chrono::duration<double> (Clock::now() - start).count(); }

// Music-like: a hit every 0.2 to 0.6 s (a decaying tone over a decaying noise burst, now and then
// past full scale), a two-second rest every 20 s, and a second of silence at each end of the loop
// for the trim to find. Deterministic: a fixed linear congruential sequence.
struct MusicLike
{
    float next (juce::int64 frame, int channel, juce::int64 length)
    {
        if (frame < (juce::int64) rate || frame >= length - (juce::int64) rate || frame % (20 * (juce::int64) rate) < 2 * (juce::int64) rate)
            return 0.0f;
        if (channel == 0 && frame >= nextHit)
        {
            lastHit = frame;
            nextHit = frame + (juce::int64) (rate * (0.2 + 0.4 * uniform()));
            level = 0.4f + 0.7f * (float) uniform(); // up to 1.1: some hits clip
            pitch = 0.01f + 0.05f * (float) uniform();
        }
        const auto t = (float) (frame - lastHit);
        const float noise = (float) uniform() * 2.0f - 1.0f;
        const float decay = std::exp (-t / (0.08f * (float) rate));
        return level * decay * (0.8f * std::sin (pitch * t + (float) channel) + 0.2f * noise * std::exp (-t / 2000.0f));
    }

    double uniform()
    {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return (double) (state >> 11) / 9007199254740992.0;
    }

    std::uint64_t state = 0x2545f4914f6cdd1dull;
    juce::int64 lastHit = 0, nextHit = 0;
    float level = 0.0f, pitch = 0.0f;
};

// A loop of `seconds`, filled exactly once, so the record line stands at index 0 and a selection
// of the whole strip is the whole loop.
QuillonProcessor& fullLoop (double seconds)
{
    static std::map<double, std::unique_ptr<QuillonProcessor>> loops;
    auto& slot = loops[seconds];
    if (slot != nullptr)
        return *slot;

    slot = std::make_unique<QuillonProcessor>();
    auto& p = *slot;
    p.recorder.setFolder ({}); // nothing is recorded to disk beside the export
    p.prepareToPlay (rate, 4096);
    p.setDuration (seconds);
    const int length = quillon::snapshotOf (p.loop).length;
    MusicLike music;
    juce::MidiBuffer midi;
    juce::AudioBuffer<float> block (2, 4096);
    for (int done = 0; done < length; done += 4096)
    {
        const int n = juce::jmin (4096, length - done);
        block.setSize (2, n, false, false, true);
        for (int k = 0; k < n; ++k)
            for (int ch = 0; ch < 2; ++ch)
                block.setSample (ch, k, music.next (done + k, ch, length));
        p.processBlock (block, midi);
    }
    return p;
}

// One write(2) of `bytes` into a new file, as a program that has the whole file in memory would.
bool writeAtOnce (const juce::File& file, const juce::MemoryBlock& bytes)
{
    const int fd = ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        return false;
    const auto written = ::write (fd, bytes.getData(), bytes.getSize());
    return ::close (fd) == 0 && written == (ssize_t) bytes.getSize();
}

using quillon::bench::median;

void ExportVersusOneWrite (benchmark::State& state)
{
    auto& processor = fullLoop (900.0);
    processor.autoTrim = true;
    processor.recorder.bitDepth = (int) state.range (0);
    const int length = quillon::snapshotOf (processor.loop).length;

    juce::File clip;
    const auto keep = [&clip] (const juce::File& f) { clip = f; };
    const auto plainFile = quillon::clipFolder().getChildFile ("one-write.bin");

    // The bytes of the clip file, for the floor to write.
    quillon::exportClip (processor, 0, length, keep);
    juce::MemoryBlock bytes;
    if (! clip.existsAsFile() || ! clip.loadFileAsData (bytes))
    {
        state.SkipWithError ("the export wrote no file");
        return;
    }
    clip.deleteFile();
    // The floor's first write too, untimed like the export above: the first large write of a
    // process can take several times as long, and the first iteration's ratio would show that.
    if (! writeAtOnce (plainFile, bytes))
    {
        state.SkipWithError ("the floor could not write its file");
        return;
    }
    plainFile.deleteFile();

    std::vector<double> exports, writes, ratios;
    for (auto _ : state)
    {
        double e = 0.0, w = 0.0;
        for (int turn = 0; turn < 2; ++turn)
        {
            const bool exportTurn = (turn == 0) == (exports.size() % 2 == 0);
            clip = juce::File();
            const auto start = Clock::now();
            if (exportTurn)
            {
                quillon::exportClip (processor, 0, length, keep);
                e = secondsSince (start);
            }
            else
            {
                if (! writeAtOnce (plainFile, bytes))
                    state.SkipWithError ("the floor could not write its file");
                w = secondsSince (start);
            }
            state.PauseTiming();
            if (exportTurn && (clip.getSize() != (juce::int64) bytes.getSize()))
                state.SkipWithError ("the export wrote a different file");
            (exportTurn ? clip : plainFile).deleteFile();
            state.ResumeTiming();
        }
        state.SetIterationTime (e);
        exports.push_back (e);
        writes.push_back (w);
        ratios.push_back (w > 0.0 ? e / w : 0.0);
    }

    state.counters["export_ms"] = 1000.0 * median (exports);
    state.counters["write_ms"] = 1000.0 * median (writes);
    state.counters["ratio"] = median (ratios);
    state.counters["ratio_min"] = *std::min_element (ratios.begin(), ratios.end());
    state.counters["ratio_max"] = *std::max_element (ratios.begin(), ratios.end());
    state.counters["file_MB"] = (double) bytes.getSize() / 1.0e6;
}

// The time from the drag threshold until the clip can be handed to the drag, 24-bit: what the
// editor does on the message thread before it starts the drag (the clip is then written on its
// own thread, finished outside the timing).
void MessageThreadBlockBeforeDrag (benchmark::State& state)
{
    auto& processor = fullLoop (60.0 * (double) state.range (0));
    processor.autoTrim = true;
    processor.recorder.bitDepth = 24;
    const int length = quillon::snapshotOf (processor.loop).length;

    std::vector<double> blocks;
    for (auto _ : state)
    {
        const auto start = Clock::now();
        auto clip = quillon::ClipInProgress::start (processor, 0, length, true);
        const double handedAfter = secondsSince (start);
        state.PauseTiming();
        if (clip == nullptr || ! clip->finish())
            state.SkipWithError ("the export wrote no clip");
        state.SetIterationTime (handedAfter);
        blocks.push_back (handedAfter);
        if (clip != nullptr)
            clip->file().deleteFile();
        state.ResumeTiming();
    }
    state.counters["block_ms"] = 1000.0 * median (blocks);
    state.counters["block_ms_max"] = 1000.0 * *std::max_element (blocks.begin(), blocks.end());
}
} // namespace

BENCHMARK (ExportVersusOneWrite)
    ->ArgName ("bits")
    ->Arg (16)
    ->Arg (24)
    ->Arg (32)
    ->UseManualTime()
    ->Unit (benchmark::kMillisecond)
    ->Iterations (8);

BENCHMARK (MessageThreadBlockBeforeDrag)
    ->ArgName ("minutes")
    ->Arg (5)
    ->Arg (15)
    ->UseManualTime()
    ->Unit (benchmark::kMillisecond)
    ->Iterations (5);
