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
    // 512 frames every 2 ms or so: five times real time, and still far slower than an export
    // reads under a sanitizer on a busy machine, where the line moves by a few thousand frames
    // while a clip is read, well short of a piece; an export that the line does overtake fails
    // by design, so a faster line would make the test depend on the machine's speed.
    AudioThread audio (*h, 512, std::chrono::milliseconds (2));
    audio.waitForBlocks (loopFrames / 512 + 1); // the whole loop holds this thread's audio

    for (int i = 0; i < 6; ++i)
    {
        // A selection from a little right of the line to the end of the strip.
        while (h.written() % loopFrames > loopFrames / 2)
            std::this_thread::yield();
        const auto before = h.written();
        const int selectionStart = (int) (before % loopFrames) + 512;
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
