#pragma once

#include "EditorFixture.h"
#include "MousePress.h"

#include <vector>

namespace quillon::test
{
// A 51200-frame loop across a 400-pixel strip: 128 frames per pixel, so fractional pointer
// positions land on exact loop indices. The clip drag only records the files it is handed.
struct GestureFixture
{
    static constexpr double rate = 51200.0;
    static constexpr int framesPerPixel = 128;

    GestureFixture()
    {
        editor().clipDrag = [this] (const juce::File& clip) { dragged.push_back (clip); };
    }

    QuillonEditor& editor() { return *f.editor; }
    QuillonProcessor& processor() { return f.processor(); }
    int length() const { return f.length(); }

    // Captures signature frames until `frames` have been written since the loop was built.
    void captureUpTo (juce::int64 frames) { f.harness.captureSignature (frames - quillon::test::written (processor().loop), 4096); }

    void select (int start, int end)
    {
        editor().selectionStart = start;
        editor().selectionEnd = end;
    }

    EditorFixture f { rate, 1.0, 400, 120 };
    std::vector<juce::File> dragged;
};
} // namespace quillon::test
