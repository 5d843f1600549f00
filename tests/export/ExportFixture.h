#pragma once

#include "export/ClipExport.h"
#include "support/ProcessorHarness.h"
#include "support/WavReading.h"
#include "wav/ClipFolder.h"

#include <gtest/gtest.h>

#include <vector>

namespace quillon::test
{
// A processor with a loop of 192000 frames (4 s at 48 kHz, longer than one piece the export reads), and the export wired to a drag that only
// records which files it was handed.
class ExportFixture : public ::testing::Test
{
public:
    static constexpr double rate = 48000.0;
    static constexpr int loopFrames = 192000;

protected:
    void exportSelection (int selectionStart, int selectionEnd)
    {
        exportClip (*h, selectionStart, selectionEnd, [this] (const juce::File& clip) { dragged.push_back (clip); });
    }

    // Captures the frames of `block` as the next audio.
    void capture (juce::AudioBuffer<float> block) { h.process (block); }

    static juce::Array<juce::File> clipFiles()
    {
        return clipFolder().findChildFiles (juce::File::findFiles, false, "*", juce::File::FollowSymlinks::no);
    }

    ProcessorHarness h { rate, loopFrames / rate };
    std::vector<juce::File> dragged;
};

// The file the one drag of an export was handed, after checking that it was exactly one finished
// file in the clip folder.
inline juce::File theOneDraggedClip (const std::vector<juce::File>& dragged)
{
    if (dragged.size() != 1)
    {
        ADD_FAILURE() << dragged.size() << " drags, expected 1";
        return {};
    }
    EXPECT_TRUE (dragged[0].existsAsFile());
    EXPECT_EQ (dragged[0].getParentDirectory(), clipFolder());
    return dragged[0];
}
} // namespace quillon::test
