// The segment writer gathers pieces into its pack block and writes them when it is full or when
// asked: whatever the pieces' sizes against the block, the file is the framework writer's.
#include "RecorderTestSupport.h"
#include "recorder/SegmentWriter.h"
#include "support/TestSignals.h"
#include "support/WavReading.h"
#include "support/WavReference.h"
#include "wav/WavPacking.h"

#include <vector>

using namespace quillon;
using namespace quillon::test;

namespace
{
constexpr int packFrames = 1000;

// A write of `frames`, then what the writer is asked for after it.
struct Step
{
    int frames;
    enum
    {
        none,
        writePacked,
        flush
    } then;
};
} // namespace

TEST (SegmentWriter, FilesArePackedPiecesInOrderWhateverTheirSizesAgainstThePackBlock)
{
    // Pieces that fill the block exactly, pass it, end just short of it, span it more than twice,
    // and writes and header updates of what is packed at every fill level.
    const std::vector<Step> steps { { 1, Step::none }, { 999, Step::none }, { 1000, Step::none }, { 2500, Step::none }, { 3, Step::writePacked }, { 996, Step::none }, { 0, Step::writePacked }, { 1, Step::flush }, { 998, Step::flush }, { 2001, Step::none } };
    int frames = 0;
    for (const auto& s : steps)
        frames += s.frames;
    const auto samples = awkwardSamples();
    const auto audio = makeBlock (frames, 2, [&] (int k, int ch) {
        const auto i = (size_t) k % samples.size();
        return samples[ch == 0 ? i : samples.size() - 1 - i];
    });
    juce::StringPairArray metadata;
    metadata.set (juce::WavAudioFormat::bwavDescription, "pack test");

    for (const int bits : { 16, 24, 32 })
    {
        const auto file = makeScratchFolder ("pack").getChildFile ("pack.wav");
        std::vector<char> scratch ((size_t) packFrames * (size_t) bytesPerStereoFrame (bits));
        {
            auto writer = SegmentWriter::create (std::make_unique<juce::FileOutputStream> (file), 48000.0, bits, metadata,
                                                 frames, scratch.data(), packFrames);
            ASSERT_NE (writer, nullptr);
            int done = 0;
            for (const auto& s : steps)
            {
                ASSERT_TRUE (writer->write (audio.getReadPointer (0, done), audio.getReadPointer (1, done), s.frames));
                done += s.frames;
                if (s.then == Step::writePacked)
                    ASSERT_TRUE (writer->writePacked());
                if (s.then == Step::flush)
                {
                    // A header update leaves a file that plays up to here: nothing is held back.
                    ASSERT_TRUE (writer->flush());
                    const auto view = readWithJuce (file);
                    ASSERT_TRUE (view.has_value()) << bits;
                    EXPECT_EQ (view->frames, done) << bits;
                }
            }
        }

        juce::MemoryBlock written;
        ASSERT_TRUE (file.loadFileAsData (written));
        const auto expected = frameworkFile (audio, 48000.0, bits, metadata);
        EXPECT_EQ (firstDifference (written, expected), -1)
            << bits << " bits: " << written.getSize() << " bytes against " << expected.getSize();
        file.getParentDirectory().deleteRecursively();
    }
}
