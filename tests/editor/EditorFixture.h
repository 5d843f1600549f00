#pragma once

#include "editor/QuillonEditor.h"
#include "editor/Themes.h"
#include "support/ProcessorHarness.h"

#include <cmath>
#include <functional>
#include <memory>

namespace quillon::test
{
// A prepared processor with a loop of rate x seconds frames and an editor of the given size on
// it, drawn with the software renderer.
struct EditorFixture
{
    EditorFixture (double rate, double seconds, int width = 400, int height = 120)
        : harness (rate, seconds)
    {
        harness->uiW = width;
        harness->uiH = height;
        editor = std::make_unique<QuillonEditor> (*harness, juce::URL()); // no news
    }

    QuillonProcessor& processor() { return *harness; }
    int length() const { return harness.loopLength(); }

    // Captures `frames` frames of value (absolute frame, channel) through the audio callback.
    void capture (juce::int64 frames, const std::function<float (juce::int64, int)>& value)
    {
        for (juce::int64 done = 0; done < frames;)
        {
            const int n = (int) juce::jmin ((juce::int64) 4096, frames - done);
            const auto first = quillon::test::written (harness->loop);
            auto block = makeBlock (n, 2, [&] (int k, int ch) { return value (first + k, ch); });
            harness.process (block);
            done += n;
        }
    }

    juce::Image render()
    {
        juce::Image image (juce::Image::ARGB, editor->getWidth(), editor->getHeight(), true, juce::SoftwareImageType());
        juce::Graphics g (image);
        editor->paint (g);
        return image;
    }

    ProcessorHarness harness;
    std::unique_ptr<QuillonEditor> editor;
};

// A sine of the given amplitude whose period (60 frames) fits every column of 120 frames or more.
inline std::function<float (juce::int64, int)> sine (float left, float right)
{
    return [=] (juce::int64 frame, int ch) {
        return (ch == 0 ? left : right) * (float) std::sin ((double) frame * juce::MathConstants<double>::twoPi / 60.0);
    };
}

inline int channelDistance (juce::Colour a, juce::Colour b)
{
    return juce::jmax (std::abs (a.getRed() - b.getRed()), std::abs (a.getGreen() - b.getGreen()),
                       std::abs (a.getBlue() - b.getBlue()));
}

// True when the pixel is the colour within a few steps of rounding.
inline bool looksLike (juce::Colour pixel, juce::Colour expected, int tolerance = 3)
{
    return channelDistance (pixel, expected) <= tolerance;
}

// The opaque colour that painting `layer` (with its alpha) over `below` gives.
inline juce::Colour over (juce::Colour below, juce::Colour layer)
{
    return below.overlaidWith (layer);
}
} // namespace quillon::test
