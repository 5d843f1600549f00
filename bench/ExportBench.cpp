// Exporting a 15-minute, 48 kHz stereo selection (copy out of the loop, silence trim, WAV write)
// beside its floor: a plain sequential write of as many bytes as the clip file holds, measured in
// alternation in the same iterations. The export's time is how long the message thread is blocked.
#include "export/ClipExport.h"
#include "export/ClipFile.h"
#include "plugin/LoopAccess.h"
#include "plugin/QuillonProcessor.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>

namespace
{
constexpr double rate = 48000.0;
constexpr double loopSeconds = 900.0;

// A full 15-minute loop: a second of silence at each end (for the trim to find), sine between.
QuillonProcessor& fullLoop()
{
    static const auto processor = [] {
        auto p = std::make_unique<QuillonProcessor>();
        p->recorder.setFolder ({}); // nothing is recorded to disk beside the export
        p->prepareToPlay (rate, 4096);
        p->setDuration (loopSeconds);
        const int length = quillon::snapshotOf (*p).length;
        juce::MidiBuffer midi;
        // Exactly one loop length, so the record line stands at index 0 and a selection of the
        // whole strip is the whole loop.
        for (int done = 0; done < length; done += 4096)
        {
            juce::AudioBuffer<float> block (2, juce::jmin (4096, length - done));
            for (int ch = 0; ch < 2; ++ch)
                for (int k = 0; k < block.getNumSamples(); ++k)
                {
                    const int frame = done + k;
                    const bool silent = frame < (int) rate || frame >= length - (int) rate;
                    block.setSample (ch, k, silent ? 0.0f : 0.5f * std::sin (0.0131f * (float) frame + (float) ch));
                }
            p->processBlock (block, midi);
        }
        return p;
    }();
    return *processor;
}

double secondsSince (std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
}

// Writes `bytes` from memory to a new file through a stream buffered like the export's.
void plainWrite (const juce::File& file, const juce::MemoryBlock& bytes)
{
    juce::FileOutputStream out (file, 0x8000);
    constexpr size_t piece = 0x10000;
    for (size_t done = 0; done < bytes.getSize(); done += piece)
        out.write (static_cast<const char*> (bytes.getData()) + done, juce::jmin (piece, bytes.getSize() - done));
}

void ExportVersusPlainWrite (benchmark::State& state)
{
    auto& processor = fullLoop();
    processor.autoTrim = true;
    processor.recorder.bitDepth = (int) state.range (0);
    const int length = quillon::snapshotOf (processor).length;

    juce::File clip;
    const quillon::ClipDrag keep = [&clip] (const juce::File& f) { clip = f; };
    // Beside the clips, on the same file system.
    const auto plainFile = quillon::clipFolder().getChildFile ("plain-write.bin");
    juce::MemoryBlock bytes;

    double exportSeconds = 0.0, plainSeconds = 0.0, worstExport = 0.0;
    for (auto _ : state)
    {
        auto start = std::chrono::steady_clock::now();
        quillon::exportClip (processor, 0, length, keep);
        const double e = secondsSince (start);
        exportSeconds += e;
        worstExport = juce::jmax (worstExport, e);
        state.SetIterationTime (e);

        state.PauseTiming();
        if (! clip.existsAsFile())
        {
            state.SkipWithError ("the export wrote no file");
            break;
        }
        if (bytes.getSize() != (size_t) clip.getSize())
            bytes.setSize ((size_t) clip.getSize(), true);
        clip.deleteFile();
        start = std::chrono::steady_clock::now();
        plainWrite (plainFile, bytes);
        plainSeconds += secondsSince (start);
        plainFile.deleteFile();
        state.ResumeTiming();
    }

    const auto n = (double) state.iterations();
    state.counters["export_ms"] = 1000.0 * exportSeconds / n;
    state.counters["worst_export_ms"] = 1000.0 * worstExport;
    state.counters["plain_write_ms"] = 1000.0 * plainSeconds / n;
    state.counters["ratio"] = plainSeconds > 0.0 ? exportSeconds / plainSeconds : 0.0;
    state.counters["file_MB"] = (double) bytes.getSize() / 1.0e6;
}
} // namespace

BENCHMARK (ExportVersusPlainWrite)
    ->ArgName ("bits")
    ->Arg (16)
    ->Arg (24)
    ->Arg (32)
    ->UseManualTime()
    ->Unit (benchmark::kMillisecond)
    ->Iterations (5);
