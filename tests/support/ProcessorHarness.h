#pragma once

#include "plugin/CaptureStorage.h"
#include "plugin/LoopAccess.h"
#include "plugin/QuillonProcessor.h"
#include "support/TestSignals.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace quillon::test
{
// Starts a preview of the absolute frames [from, to) of the loop as it is now.
inline bool startPreview (CaptureLoop& loop, juce::int64 from, juce::int64 to)
{
    return loop.startPreview (snapshotOf (loop).build, from, to);
}

// The loop's write position: the absolute frames captured since it was built.
inline juce::int64 written (CaptureLoop& loop) { return snapshotOf (loop).written; }

// The sample a reader finds at a loop index: the right channel may be kept in channel 0.
inline float storedSample (CaptureLoop& loop, int channel, int index)
{
    const LoopAccess access (loop);
    const auto source = access.columns();
    if (channel == 0)
        return loadFrame (source.left, index);
    return loadFrame (rightSource (source.left, source.right, source.rightLayout, CaptureLoop::peakBlockFrames, index),
                      index);
}

// The largest magnitude among the first `frames` frames of the loop, both channels.
inline float storedMagnitude (CaptureLoop& loop, int frames)
{
    const LoopAccess access (loop);
    const auto source = access.columns();
    std::vector<float> samples ((size_t) frames * 2);
    loadFrames (samples.data(), source.left, 0, frames);
    loadRightFrames (samples.data() + frames, source.left, source.right, source.rightLayout, CaptureLoop::peakBlockFrames,
                     0, frames);
    float magnitude = 0.0f;
    for (float s : samples)
        magnitude = std::max (magnitude, std::abs (s));
    return magnitude;
}

// The loop's peak overview, four values (minL, maxL, minR, maxR) per peak block.
inline std::vector<float> peaksOf (CaptureLoop& loop)
{
    const LoopAccess access (loop);
    const auto source = access.columns();
    std::vector<float> values ((size_t) source.numPeakBlocks * 4);
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = loadRelaxed (source.peaks[i]);
    return values;
}

// A processor prepared with a loop of exactly `frames` frames at `rate`, and helpers to drive
// its audio callback the way a host does.
struct ProcessorHarness
{
    explicit ProcessorHarness (double rate = 48000.0, double seconds = 30.0)
        : processor (std::make_unique<QuillonProcessor>())
    {
        processor->prepareToPlay (rate, 512);
        processor->setDuration (seconds);
    }

    QuillonProcessor& operator*() { return *processor; }
    QuillonProcessor* operator->() { return processor.get(); }

    void process (juce::AudioBuffer<float>& block)
    {
        juce::MidiBuffer midi;
        processor->processBlock (block, midi);
    }

    // Captures signature frames from the current write position on, in blocks of blockSize.
    void captureSignature (juce::int64 numFrames, int blockSize = 512)
    {
        for (juce::int64 done = 0; done < numFrames;)
        {
            const int n = (int) juce::jmin ((juce::int64) blockSize, numFrames - done);
            auto block = signatureBlock (written(), n);
            process (block);
            done += n;
        }
    }

    int loopLength() const { return snapshotOf (processor->loop).length; }
    juce::int64 written() const { return quillon::test::written (processor->loop); }
    bool startPreview (juce::int64 from, juce::int64 to) { return quillon::test::startPreview (processor->loop, from, to); }

    float storedSample (int channel, int index) const { return quillon::test::storedSample (processor->loop, channel, index); }

    // One peak entry: minL, maxL, minR, maxR.
    std::vector<float> peakEntry (int block) const
    {
        const LoopAccess access (processor->loop);
        const float* p = access.columns().peaks + (size_t) block * 4;
        return { loadRelaxed (p[0]), loadRelaxed (p[1]), loadRelaxed (p[2]), loadRelaxed (p[3]) };
    }

    std::unique_ptr<QuillonProcessor> processor;
};
} // namespace quillon::test
