#pragma once

#include "NewsFixture.h"
#include "editor/MousePress.h"
#include "news/NewsDot.h"

namespace quillon::test
{
// A news indicator in a parent of the given size standing in for the editor, fed by `root`.
struct DotInParent
{
    DotInParent (int width, int height, const juce::URL& root) : dot (root)
    {
        parent.setSize (width, height);
        parent.addChildComponent (dot);
    }

    // Pumps until the feed delivered, whatever it delivered.
    bool fed()
    {
        return pumpUntil ([this] { return dot.feed.pool.getNumJobs() == 0; }) && (drainMessages(), true);
    }

    void enter() { dot.mouseEnter (at ({ 1.0f, 1.0f })); }
    void exit() { dot.mouseExit (at ({ -5.0f, -5.0f })); }
    void moveTo (juce::Point<float> p) { dot.mouseMove (at (p)); }
    void releaseAt (juce::Point<float> p) { dot.mouseUp (at (p)); }

    juce::MouseEvent at (juce::Point<float> p) { return mouseEventAt (dot, p, Mods(), p); }

    juce::Component parent;
    quillon::NewsDot dot;
};

inline quillon::NewsItem sampleItem (juce::String title = "Version 1.1 is out", juce::String url = "https://orvaneaudio.com/1.1")
{
    return { "a1", "UPDATE", std::move (title), "Faster loading and two new effects.", std::move (url) };
}
} // namespace quillon::test
