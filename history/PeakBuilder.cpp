#include "history/PeakBuilder.h"
#include "history/SampleDecoding.h"
#include "history/SegmentPeaks.h"

#include <vector>

namespace quillon
{
namespace
{
// Frames per read: a few hundred kilobytes, large enough that the system calls cost nothing.
constexpr int framesPerPiece = 65536;
} // namespace

bool buildPeaksFromFile (const HistorySegment& segment, int numChannels, SegmentPeaks& peaks,
                         const std::function<bool()>& shouldStop)
{
    juce::FileInputStream in (segment.file);
    const int frameBytes = numChannels * segment.bitsPerSample / 8;
    if (in.failedToOpen() || frameBytes <= 0 || ! in.setPosition (segment.dataOffset))
    {
        peaks.finish();
        return false;
    }

    std::vector<char> bytes ((size_t) framesPerPiece * (size_t) frameBytes);
    std::vector<float> samples ((size_t) framesPerPiece * (size_t) numChannels);
    std::vector<float*> channels ((size_t) numChannels);
    for (int c = 0; c < numChannels; ++c)
        channels[(size_t) c] = samples.data() + (size_t) c * framesPerPiece;

    for (juce::int64 done = 0; done < segment.frames;)
    {
        if (shouldStop())
            return false;
        const int piece = (int) juce::jmin ((juce::int64) framesPerPiece, segment.frames - done);
        const int got = in.read (bytes.data(), piece * frameBytes) / frameBytes;
        decodeFrames (bytes.data(), got, numChannels, segment.bitsPerSample, segment.isFloat, channels.data(),
                      numChannels);
        peaks.add (channels.data(), got);
        done += got;
        if (got < piece)
        {
            peaks.finish();
            return false;
        }
    }
    peaks.finish();
    return true;
}
} // namespace quillon
