// The 1600 x 120 strip painted frame after frame with the software renderer while audio keeps
// arriving, beside the framework's AudioThumbnail drawing the same audio at the same size.
//
// Each iteration is one frame at 60 fps: 800 new frames of the signal reach both the processor
// (through processBlock, so the record line advances and new columns arrive) and the thumbnail
// (at the same loop index); then the strip refreshes as its timer does and paints the whole strip,
// and the thumbnail draws. Only the refresh with the paint and the draw are timed, in alternating
// batches of eight frames in the same run, and "vsThumbnail" is the ratio of their total times.
// The signals continue where they stand: the audio that arrives is always the audio the loop
// holds next. "frameBudget60" is the share of a 60 fps frame one refresh and paint take.
#include "editor/QuillonEditor.h"

#include <juce_audio_utils/juce_audio_utils.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <map>
#include <memory>
#include <tuple>

using namespace quillon;

namespace
{
constexpr double rate = 48000.0;
constexpr int width = 1600, height = 120;
constexpr int framesPerPaint = 800; // 60 fps at 48 kHz
constexpr int batch = 8;            // frames per timed batch of either side

enum Signal
{
    music,      // a decaying hit every half second over a little noise, with a silent bar every 4 s
    steadyTone, // a tone of constant level over noise
};

float sampleAt (juce::int64 frame, int channel, Signal signal)
{
    const double t = (double) frame / rate;
    const auto noise = (float) (((frame + 7919 * channel) * 1103515245 + 12345) & 0xffff) / 65536.0f - 0.5f;
    const double tone = std::sin (juce::MathConstants<double>::twoPi * (110.0 + 55.0 * channel) * t);
    if (signal == steadyTone)
        return (float) (0.6 * tone) + 0.2f * noise;

    if (std::fmod (t, 4.0) >= 3.0) // one bar of silence in four
        return 0.0f;
    const double sinceHit = std::fmod (t, 0.5);
    const double accent = std::fmod (t, 2.0) < 0.5 ? 1.0 : 0.55;
    return (float) (0.9 * accent * tone * std::exp (-9.0 * sinceHit)) + 0.03f * noise;
}

void fill (juce::AudioBuffer<float>& block, juce::int64 first, Signal signal)
{
    for (int ch = 0; ch < 2; ++ch)
        for (int k = 0; k < block.getNumSamples(); ++k)
            block.setSample (ch, k, sampleAt (first + k, ch, signal));
}

// A processor whose loop of `seconds` has filled once and wrapped a little, an editor on it, and
// a thumbnail holding the same loop in the same order (loop index 0 at the left).
struct Scene
{
    Scene (double seconds, Signal s)
        : signal (s), thumbnail (256, formats, cache)
    {
        processor.prepareToPlay (rate, 4096);
        processor.setDuration (seconds);
        processor.uiW = width;
        processor.uiH = height;
        editor = std::make_unique<QuillonEditor> (processor);
        editor->stopTimer(); // the benchmark paints; no message loop runs

        length = quillon::snapshotOf (processor).length;
        thumbnail.reset (2, rate, length);
        juce::AudioBuffer<float> block (2, 4096);
        for (juce::int64 done = 0; done < length + length / 3;)
        {
            const int n = (int) juce::jmin ((juce::int64) 4096, length + length / 3 - done);
            block.setSize (2, n, false, false, true);
            feed (block);
            done += n;
        }
    }

    // The next stretch of the signal into both, at the loop index it lands on.
    void feed (juce::AudioBuffer<float>& block)
    {
        const juce::int64 position = processor.writePosition.load();
        fill (block, position, signal);
        const int index = (int) (position % length);
        const int first = juce::jmin (block.getNumSamples(), (int) length - index);
        thumbnail.addBlock (index, block, 0, first);
        if (first < block.getNumSamples())
            thumbnail.addBlock (0, block, first, block.getNumSamples() - first);
        juce::MidiBuffer midi;
        processor.processBlock (block, midi);
    }

    const Signal signal;
    QuillonProcessor processor;
    std::unique_ptr<QuillonEditor> editor;
    juce::int64 length = 0;
    juce::AudioFormatManager formats;
    juce::AudioThumbnailCache cache { 1 };
    juce::AudioThumbnail thumbnail;
    juce::Image image { juce::Image::ARGB, width, height, true, juce::SoftwareImageType() };
    juce::AudioBuffer<float> block { 2, framesPerPaint };
};

Scene& scene (double seconds, Signal signal)
{
    static std::map<std::tuple<double, Signal>, std::unique_ptr<Scene>> scenes;
    auto& s = scenes[{ seconds, signal }];
    if (s == nullptr)
        s = std::make_unique<Scene> (seconds, signal);
    return *s;
}

using Clock = std::chrono::steady_clock;

void StripFrame (benchmark::State& state)
{
    const bool mono = state.range (1) != 0;
    auto& s = scene ((double) state.range (0), (Signal) state.range (2));
    s.processor.visualMode = mono ? 1 : 0;
    const double seconds = (double) s.length / rate;

    double stripTime = 0.0, thumbnailTime = 0.0;
    juce::int64 frames = 0;
    for (auto _ : state)
    {
        std::chrono::duration<double> painting {};
        for (int f = 0; f < batch; ++f)
        {
            s.feed (s.block);
            const auto t0 = Clock::now();
            s.editor->timerCallback(); // the refresh a frame starts with: new columns, the line moved
            juce::Graphics g (s.image);
            s.editor->paint (g);
            painting += Clock::now() - t0;
        }

        std::chrono::duration<double> drawing {};
        for (int f = 0; f < batch; ++f)
        {
            s.feed (s.block);
            const auto t0 = Clock::now();
            juce::Graphics g (s.image);
            g.fillAll (juce::Colours::black);
            g.setColour (juce::Colours::white);
            if (mono)
                s.thumbnail.drawChannel (g, { 0, 0, width, height }, 0.0, seconds, 0, 1.0f);
            else
                s.thumbnail.drawChannels (g, { 0, 0, width, height }, 0.0, seconds, 1.0f);
            drawing += Clock::now() - t0;
        }

        stripTime += painting.count();
        thumbnailTime += drawing.count();
        frames += batch;
    }

    if (frames > 0)
    {
        state.counters["vsThumbnail"] = stripTime / thumbnailTime;
        state.counters["thumbnailMs"] = thumbnailTime / (double) frames * 1000.0;
        state.counters["frameBudget60"] = stripTime / (double) frames * 60.0;
    }
}
} // namespace

// Every 4 s the shimmer band shows for 2.4 s: each case runs for two whole cycles of the clock.
// The time per iteration is both sides' batches and the feeding; the counters hold the result.
// clang-format off
BENCHMARK (StripFrame)->ArgNames ({ "seconds", "mono", "steadyTone" })
    ->ArgsProduct ({ { 30, 300, 900 }, { 1, 0 }, { music, steadyTone } })
    ->UseRealTime()->MinTime (8.0)->Unit (benchmark::kMillisecond);
// clang-format on
