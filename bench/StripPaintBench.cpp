// One full paint of the 1600 x 120 strip with the software renderer, over a 15-minute and a
// 30-second loop at 48 kHz, beside the framework's AudioThumbnail drawing the same audio at the
// same size. "frameBudget60" is the share of a 60 fps frame (16.7 ms) one paint takes. The strip
// is painted from two signals: music-like hits, whose columns on a 30-second loop are mostly
// short, and a steady tone with noise, which fills every column of either loop.
#include "editor/ColumnScan.h"
#include "editor/QuillonEditor.h"

#include <juce_audio_utils/juce_audio_utils.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <map>
#include <memory>
#include <utility>

namespace
{
constexpr double rate = 48000.0;
constexpr int width = 1600, height = 120;

enum Signal
{
    hits,       // a decaying tone every half second over a little noise
    steadyTone, // a tone of constant level over noise
};

float sampleAt (juce::int64 frame, int channel, Signal signal)
{
    const double t = (double) frame / rate;
    const double envelope = signal == hits ? std::exp (-6.0 * std::fmod (t, 0.5)) : 1.0;
    const double tone = std::sin (juce::MathConstants<double>::twoPi * (110.0 + 55.0 * channel) * t) * envelope;
    const auto noise = (float) ((frame * 1103515245 + 12345) & 0xffff) / 65536.0f - 0.5f;
    return (float) (0.6 * tone) + (signal == hits ? 0.05f : 0.2f) * noise;
}

juce::AudioBuffer<float> blockFrom (juce::int64 first, int n, Signal signal = hits)
{
    juce::AudioBuffer<float> block (2, n);
    for (int ch = 0; ch < 2; ++ch)
        for (int k = 0; k < n; ++k)
            block.setSample (ch, k, sampleAt (first + k, ch, signal));
    return block;
}

// A processor whose loop of `seconds` is filled once and wrapped a little, an editor on it, and
// a thumbnail of the same audio.
struct Scene
{
    Scene (double seconds, Signal signal)
        : thumbnail (256, formats, cache)
    {
        processor.prepareToPlay (rate, 4096);
        processor.setDuration (seconds);
        processor.uiW = width;
        processor.uiH = height;
        editor = std::make_unique<QuillonEditor> (processor);

        const auto length = (juce::int64) quillon::snapshotOf (processor).length;
        thumbnail.reset (2, rate, length);
        juce::MidiBuffer midi;
        for (juce::int64 done = 0; done < length + length / 3;)
        {
            const int n = (int) juce::jmin ((juce::int64) 4096, length + length / 3 - done);
            auto block = blockFrom (done, n, signal);
            if (done < length)
                thumbnail.addBlock (done, block, 0, juce::jmin (n, (int) (length - done)));
            processor.processBlock (block, midi);
            done += n;
        }
    }

    QuillonProcessor processor;
    std::unique_ptr<QuillonEditor> editor;
    juce::AudioFormatManager formats;
    juce::AudioThumbnailCache cache { 1 };
    juce::AudioThumbnail thumbnail;
    juce::Image image { juce::Image::ARGB, width, height, true, juce::SoftwareImageType() };
};

Scene& scene (double seconds, Signal signal = hits)
{
    static std::map<std::pair<double, Signal>, std::unique_ptr<Scene>> scenes;
    auto& s = scenes[{ seconds, signal }];
    if (s == nullptr)
        s = std::make_unique<Scene> (seconds, signal);
    return *s;
}

// Measures the timed loop itself, so the share comes out as a plain fraction of 1/60 s.
struct FrameBudget
{
    explicit FrameBudget (benchmark::State& s) : state (s) {}
    ~FrameBudget()
    {
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        if (state.iterations() > 0)
            state.counters["frameBudget60"] = elapsed.count() / (double) state.iterations() * 60.0;
    }

    benchmark::State& state;
    const std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
};

void StripPaint (benchmark::State& state)
{
    auto& s = scene ((double) state.range (0), (Signal) state.range (2));
    s.processor.visualMode = (int) state.range (1);
    const FrameBudget budget (state);
    for (auto _ : state)
    {
        juce::Graphics g (s.image);
        s.editor->paint (g);
    }
}

// The storage-reading part of a paint alone: one entry per column from the peak blocks.
void ColumnScan (benchmark::State& state)
{
    auto& s = scene ((double) state.range (0));
    auto& p = s.processor;
    std::vector<float> top (width), bottom (width), top2 (width), bottom2 (width);
    const int length = quillon::snapshotOf (p).length;
    const ViewMapping map { 0.0, (double) length, length, width };
    const FrameBudget budget (state);
    for (auto _ : state)
    {
        const quillon::LoopAccess loop (p);
        benchmark::DoNotOptimize (scanColumns (loop.columns(), map, false, { top.data(), bottom.data(), top2.data(), bottom2.data() }));
    }
}

// The thumbnail as a live recording needs it: a block of new audio arrives before every frame,
// so it redraws from its own levels each time.
void ThumbnailDrawLive (benchmark::State& state)
{
    auto& s = scene ((double) state.range (0));
    const auto length = s.thumbnail.getNumSamplesFinished();
    const auto block = blockFrom (0, 512);
    juce::int64 position = 0;
    const FrameBudget budget (state);
    for (auto _ : state)
    {
        s.thumbnail.addBlock (position, block, 0, 512);
        position = (position + 512) % (length - 512);
        juce::Graphics g (s.image);
        g.fillAll (juce::Colours::black);
        g.setColour (juce::Colours::white);
        s.thumbnail.drawChannels (g, { 0, 0, width, height }, 0.0, (double) length / rate, 1.0f);
    }
}

// The thumbnail redrawing unchanged audio from its cached per-pixel levels.
void ThumbnailDrawCached (benchmark::State& state)
{
    auto& s = scene ((double) state.range (0));
    const auto seconds = (double) s.thumbnail.getNumSamplesFinished() / rate;
    const FrameBudget budget (state);
    for (auto _ : state)
    {
        juce::Graphics g (s.image);
        g.fillAll (juce::Colours::black);
        g.setColour (juce::Colours::white);
        s.thumbnail.drawChannels (g, { 0, 0, width, height }, 0.0, seconds, 1.0f);
    }
}
} // namespace

// The shimmer band shows during 2.4 s of every 4 s: a paint is averaged over whole cycles.
// clang-format off
BENCHMARK (StripPaint)->ArgNames ({ "seconds", "mono", "steadyTone" })
    ->Args ({ 900, 1, hits })->Args ({ 30, 1, hits })->Args ({ 900, 0, hits })
    ->Args ({ 900, 1, steadyTone })->Args ({ 30, 1, steadyTone })->Args ({ 900, 0, steadyTone })
    ->MinTime (8.0)->Unit (benchmark::kMillisecond);
// clang-format on
BENCHMARK (ColumnScan)->ArgName ("seconds")->Arg (900)->Arg (30)->Unit (benchmark::kMillisecond);
BENCHMARK (ThumbnailDrawLive)->ArgName ("seconds")->Arg (900)->Arg (30)->MinTime (2.0)->Unit (benchmark::kMillisecond);
BENCHMARK (ThumbnailDrawCached)->ArgName ("seconds")->Arg (900)->MinTime (2.0)->Unit (benchmark::kMillisecond);
