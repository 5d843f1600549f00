// The preview of files: frames a producer pushes into the processor's streamed preview come out
// of processBlock in order, mixed where the loop's preview is mixed, and the session ends when it
// has played out.
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

using quillon::test::makeBlock;
using quillon::test::ProcessorHarness;
using quillon::test::signature;

namespace
{
void pushSignature (quillon::StreamedPreview& preview, juce::int64 first, int frames)
{
    const auto block = quillon::test::signatureBlock (first, frames);
    ASSERT_EQ (preview.push (block.getReadPointer (0), block.getReadPointer (1), frames), frames);
}
} // namespace

TEST (StreamedPreview, IsHeardOnceAndRecordedOnlyWithCapturePlayback)
{
    struct Case
    {
        bool captured, muted;
        float heardInput, recordedPreview;
    };
    // What the output carries of the input, and what the loop keeps of the preview.
    const Case cases[] = {
        { false, false, 1.0f, 0.0f },
        { false, true, 0.0f, 0.0f },
        { true, false, 1.0f, 1.0f },
        { true, true, 0.0f, 1.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "captured " << c.captured << ", muted " << c.muted);
        ProcessorHarness h (1000.0, 2.0);
        h->capturePlayback = c.captured;
        h->muteOutput = c.muted;
        auto& preview = h->streamedPreview;
        preview.begin (h->getCallbackLock());
        pushSignature (preview, 0, 300);

        auto block = makeBlock (300, 2, [] (int, int) { return 0.25f; });
        h.process (block);
        for (int k = 0; k < 300; k += 37)
            for (int ch = 0; ch < 2; ++ch)
            {
                ASSERT_EQ (block.getSample (ch, k), 0.25f * c.heardInput + signature (k, ch)) << k;
                ASSERT_EQ (h.storedSample (ch, k), 0.25f + c.recordedPreview * signature (k, ch)) << k;
            }
        preview.end (h->getCallbackLock());
    }
}

TEST (StreamedPreview, PlaysInOrderAcrossTheRingsEndWaitsForALateReaderAndEndsWhenPlayedOut)
{
    ProcessorHarness h (48000.0, 2.0);
    h->paused = true;
    auto& preview = h->streamedPreview;
    preview.begin (h->getCallbackLock());

    // More than the ring holds, pushed a little ahead of the blocks that take it.
    constexpr int blockFrames = 1000, totalFrames = quillon::StreamedPreview::ringFrames + 20000;
    juce::int64 pushed = 0, heard = 0;
    while (pushed < totalFrames)
    {
        const int n = (int) juce::jmin ((juce::int64) 3000, totalFrames - pushed);
        if (preview.freeSpace() >= n)
        {
            pushSignature (preview, pushed, n);
            pushed += n;
            continue;
        }
        auto block = makeBlock (blockFrames, 2, [] (int, int) { return 0.0f; });
        h.process (block);
        for (int k = 0; k < blockFrames; ++k)
            ASSERT_EQ (block.getSample (1, k), signature (heard + k, 1)) << heard + k;
        heard += blockFrames;
    }
    EXPECT_EQ (preview.underruns(), 0);

    // Played dry before the producer is done: silence, counted, and the session goes on.
    while (heard + blockFrames <= pushed)
    {
        auto block = makeBlock (blockFrames, 2, [] (int, int) { return 0.0f; });
        h.process (block);
        heard += blockFrames;
    }
    auto dry = makeBlock (blockFrames, 2, [] (int, int) { return 0.0f; });
    h.process (dry);
    const int rest = (int) (pushed - heard);
    EXPECT_EQ (dry.getSample (0, rest - 1), signature (pushed - 1, 0));
    EXPECT_EQ (dry.getMagnitude (rest, blockFrames - rest), 0.0f);
    EXPECT_EQ (preview.underruns(), 1);
    EXPECT_TRUE (preview.isPlaying());

    pushSignature (preview, pushed, 10);
    preview.finishPushing();
    auto last = makeBlock (blockFrames, 2, [] (int, int) { return 0.0f; });
    h.process (last);
    EXPECT_EQ (last.getSample (0, 9), signature (pushed + 9, 0));
    EXPECT_FALSE (preview.isPlaying());
    EXPECT_EQ (preview.framesPlayed(), pushed + 10);

    // A new session starts empty, whatever the last one left.
    preview.begin (h->getCallbackLock());
    pushSignature (preview, 5000, 50);
    preview.end (h->getCallbackLock());
    preview.begin (h->getCallbackLock());
    auto fresh = makeBlock (100, 2, [] (int, int) { return 0.0f; });
    h.process (fresh);
    EXPECT_EQ (fresh.getMagnitude (0, 100), 0.0f);
    preview.end (h->getCallbackLock());
}
