// A clip too long to write within a frame is written while the press goes on. Where the drag
// names the file only after the release, the drag gets it at once and the release waits for it;
// elsewhere the drag gets it on the first movement that finds it complete. Either way whatever
// the drag is handed is a complete clip once the press has ended, and nothing else is left.
#include "EditorFixture.h"
#include "MousePress.h"
#include "support/WavReading.h"
#include "wav/ClipFolder.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using namespace quillon::test;

namespace
{
struct LongClip
{
    // 40 s across 400 pixels: the whole strip is 1.92 million frames, 4800 a pixel.
    LongClip()
    {
        f.processor().autoTrim = false;
        f.processor().recorder.bitDepth = 16;
        f.harness.captureSignature (f.length(), 4096); // loop index k holds absolute frame k
        f.editor->selectionStart = 0;
        f.editor->selectionEnd = f.length();
        f.editor->clipDrag = [this] (const juce::File& clip) { dragged.push_back (clip); };
    }

    static juce::Array<juce::File> filesInClipFolder()
    {
        return quillon::clipFolder().findChildFiles (juce::File::findFiles, false, "*", juce::File::FollowSymlinks::no);
    }

    EditorFixture f { 48000.0, 40.0 };
    std::vector<juce::File> dragged;
};

TEST (ClipHandOff, ALongClipReachesTheDragCompleteWhetherHandedOffAtOnceOrWhenWritten)
{
    for (const bool atOnce : { true, false })
    {
        LongClip c;
        ASSERT_GT (c.f.length(), quillon::ClipInProgress::writtenAtOnceFrames);
        auto& editor = *c.f.editor;
        editor.dragBeforeClipIsComplete = atOnce;

        MousePress press (editor, 200.0f, leftButton);
        press.dragTo (210.0f);
        ASSERT_NE (editor.clipInProgress, nullptr) << atOnce;
        if (atOnce)
            EXPECT_EQ (c.dragged.size(), 1u) << "handed off at the threshold";
        while (! editor.clipInProgress->isDone())
            std::this_thread::yield();
        press.dragTo (220.0f).dragTo (230.0f);
        press.release();

        ASSERT_EQ (c.dragged.size(), 1u) << atOnce;
        EXPECT_EQ (editor.clipInProgress, nullptr);
        const auto content = readWithJuce (c.dragged[0]);
        ASSERT_TRUE (content.has_value()) << atOnce;
        EXPECT_TRUE (framesMatch (content->audio, c.f.length(), [] (int k, int ch) { return signature (k, ch); }, 1.0f / 32768.0f));
        EXPECT_EQ (LongClip::filesInClipFolder(), juce::Array<juce::File> { c.dragged[0] }) << "no hidden part left";
        c.dragged[0].deleteFile();
    }
}

TEST (ClipHandOff, AReleaseBeforeTheDragHadTheClipLeavesNoFile)
{
    LongClip c;
    auto& editor = *c.f.editor;
    editor.dragBeforeClipIsComplete = false;

    MousePress (editor, 200.0f, leftButton).dragTo (210.0f).release();

    // The clip may have been complete already at the threshold; then the drag had it.
    EXPECT_EQ (LongClip::filesInClipFolder().size(), (int) c.dragged.size());
    for (const auto& clip : c.dragged)
        EXPECT_TRUE (readWithJuce (clip).has_value());
}
} // namespace
