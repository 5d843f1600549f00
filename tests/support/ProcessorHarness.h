#pragma once

#include "plugin/CaptureStorage.h"
#include "plugin/QuillonProcessor.h"
#include "support/TestSignals.h"

#include <memory>
#include <vector>

namespace quillon::test
{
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
            auto block = signatureBlock (processor->writePosition.load(), n);
            process (block);
            done += n;
        }
    }

    int loopLength() const { return processor->loop.getNumSamples(); }

    // The sample a reader finds at a loop index: the right channel may be kept in channel 0.
    float storedSample (int channel, int index) const
    {
        const auto& p = *processor;
        const float* left = p.loop.getReadPointer (0);
        if (channel == 0)
            return quillon::loadFrame (left, index);
        return quillon::loadFrame (quillon::rightSource (left, p.loop.getReadPointer (1), p.rightLayout.data(),
                                                         QuillonProcessor::peakBlockFrames, index),
                                   index);
    }

    // One peak entry: minL, maxL, minR, maxR.
    std::vector<float> peakEntry (int block) const
    {
        const auto* p = processor->peaks.data() + (size_t) block * 4;
        return { p[0], p[1], p[2], p[3] };
    }

    std::unique_ptr<QuillonProcessor> processor;
};
} // namespace quillon::test
