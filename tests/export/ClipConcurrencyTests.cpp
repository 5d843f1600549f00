// Exports taken while the audio thread goes on writing the loop, as they are in a running host.
#include "ExportFixture.h"
#include "support/AudioThread.h"

using namespace quillon::test;

namespace
{
// Exports right of the record line, so the range begins near the oldest frames the loop holds:
// the audio thread overwrites some of them while the export reads. Every export must succeed with
// one unbroken stretch of the audio that ends where the line stood when it began. Frames the line
// reaches while they are being copied may hold newer audio (the copy takes no lock against the
// audio thread), so a short head of the clip is left out of the check.
TEST_F (ExportFixture, ClipsTakenWhileTheAudioRunsHoldUnbrokenAudio)
{
    h->autoTrim = false;
    h->recorder.bitDepth = 32;
    // 512 frames every 0.1 ms or so: far faster than real time, far slower than an export reads.
    AudioThread audio (*h, 512, std::chrono::microseconds (100));
    audio.waitForBlocks (loopFrames / 512 + 1); // the whole loop holds this thread's audio

    for (int i = 0; i < 6; ++i)
    {
        // A selection from a little right of the line to the end of the strip.
        while (h.written() % loopFrames > loopFrames / 2)
            std::this_thread::yield();
        const auto before = h.written();
        const int selectionStart = (int) (before % loopFrames) + 4096;
        dragged.clear();

        exportSelection (selectionStart, loopFrames);

        const auto after = h.written();
        ASSERT_EQ (dragged.size(), 1u) << i;
        const auto content = readWithJuce (dragged[0]);
        ASSERT_TRUE (content.has_value());
        const auto& frames = content->audio;
        const int n = frames.getNumSamples();
        const auto unbrokenFrom = [&] (int k) {
            return frames.getSample (1, k) == -frames.getSample (0, k)
                && frameOf (frames.getSample (0, k)) == (frameOf (frames.getSample (0, k + 1)) + (1 << 20) - 1) % (1 << 20);
        };
        ASSERT_GT (n, 0);
        ASSERT_EQ (frames.getSample (1, n - 1), -frames.getSample (0, n - 1));
        int head = n - 1;
        while (head > 0 && unbrokenFrom (head - 1))
            --head;
        const auto overwritten = after - before; // at most what the line wrote meanwhile
        EXPECT_LE (head, overwritten) << "export " << i;
        EXPECT_GE (n - head, loopFrames - selectionStart - overwritten) << "export " << i;
        EXPECT_LE (n, loopFrames - selectionStart) << "export " << i;
    }
}
} // namespace
