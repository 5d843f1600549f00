/*
 * Finds recorded segment files in order, feeds a recorder with the signature signal, and compares
 * audio read back with that same signal. Signature frames are addressed by absolute frame number,
 * so the pushing and the checking side agree on a frame's value without sharing any state.
 */
#include "support/SegmentReading.h"
#include "support/TestSignals.h"

#include <cmath>

namespace quillon::test
{
juce::Array<juce::File> segmentFiles (const juce::File& folder)
{
    juce::Array<juce::File> files;
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "Quillon*.wav", juce::File::findFiles))
        files.add (entry.getFile());

    // A stem without brackets counts as number 1, and the number is compared as an integer: X,
    // X(9), X(10), where comparing the names would put X(10) before X(9).
    const auto key = [] (const juce::File& f) {
        const auto stem = f.getFileNameWithoutExtension();
        const int bracket = stem.lastIndexOfChar ('(');
        if (bracket > 0 && stem.endsWithChar (')'))
            return std::make_pair (stem.substring (0, bracket), stem.substring (bracket + 1).getIntValue());
        return std::make_pair (stem, 1);
    };
    std::sort (files.begin(), files.end(), [&key] (const juce::File& a, const juce::File& b) { return key (a) < key (b); });
    return files;
}

bool pushSignature (DiskRecorder& recorder, juce::int64 first, juce::int64 count, int blockSize)
{
    for (juce::int64 done = 0; done < count;)
    {
        const int n = (int) juce::jmin ((juce::int64) blockSize, count - done);
        // A block larger than queueCapacity - 1 would never find room, and the push would give up
        // after 10 s.
        const auto room = [&recorder, n] { return DiskRecorder::queueCapacity - 1 - recorder.getNumQueuedFrames() >= n; };
        if (! waitFor (room, 10000))
            return false;
        const auto block = signatureBlock (first + done, n);
        recorder.push (block.getReadPointer (0), block.getReadPointer (1), n);
        done += n;
    }
    return true;
}

juce::int64 countSignatureMismatches (const WavContent& view, juce::int64 first, juce::int64 offset, juce::int64 count,
                                      juce::int64* firstBad)
{
    // One step of a signed sample is 2^(1 - bits): 2^-15 for 16 bits.
    const float step = view.isFloat ? 0.0f : std::ldexp (1.0f, 1 - view.bits);
    juce::int64 bad = 0;
    for (juce::int64 k = 0; k < count; ++k)
        for (int ch = 0; ch < 2; ++ch)
            if (std::abs (view.audio.getSample (ch, (int) (offset + k)) - signature (first + k, ch)) > step)
            {
                // A position in the view, not a signature frame number.
                if (bad++ == 0 && firstBad != nullptr)
                    *firstBad = offset + k;
                // A frame that is wrong in both channels counts once.
                break;
            }
    return bad;
}
} // namespace quillon::test
