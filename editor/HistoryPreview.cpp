#include "editor/HistoryPreview.h"

#include "history/RunReader.h"
#include "plugin/QuillonProcessor.h"

namespace quillon
{
namespace
{
// Frames played per turn of the thread: small enough that a stop waits for little reading.
constexpr int turnFrames = 4096;
// How long the thread sleeps while the ring is full.
constexpr int fullWaitMs = 5;
} // namespace

HistoryPreview::HistoryPreview (QuillonProcessor& owner, HistoryRun run, juce::int64 from, juce::int64 to)
    : juce::Thread ("Quillon preview"), processor (owner), source (std::move (run)), first (from), end (to), ratio (source.sampleRate / owner.streamedPreview.sampleRate())
{
    processor.streamedPreview.begin (processor.getCallbackLock());
    startThread();
}

HistoryPreview::~HistoryPreview()
{
    stopThread (-1); // a turn reads at most turnFrames frames
    processor.streamedPreview.end (processor.getCallbackLock());
}

bool HistoryPreview::isPlaying() const noexcept
{
    return processor.streamedPreview.isPlaying();
}

juce::int64 HistoryPreview::framePlaying() const noexcept
{
    return first + (juce::int64) ((double) processor.streamedPreview.framesPlayed() * ratio);
}

void HistoryPreview::run()
{
    auto& ring = processor.streamedPreview;
    RunReader reader (source);
    const bool resampling = ratio != 1.0;
    // Frames of the run read but not yet played (when resampling, a few are held back for the
    // interpolator's reach), and the frames played from them.
    const int inputRoom = (int) std::ceil (turnFrames * juce::jmax (1.0, ratio)) + 16;
    juce::AudioBuffer<float> input (2, inputRoom), output (2, turnFrames);
    juce::LagrangeInterpolator interpolators[2];
    int held = 0;
    juce::int64 next = first;

    while (! threadShouldExit())
    {
        if (ring.freeSpace() < turnFrames)
        {
            wait (fullWaitMs);
            continue;
        }
        const int wanted = resampling ? inputRoom - held : turnFrames;
        const int reading = (int) juce::jmin ((juce::int64) wanted, end - next);
        if (reading > 0)
        {
            if (! reader.read (next, reading, input, held))
            {
                readFailed.store (true);
                break;
            }
            held += reading;
            next += reading;
        }
        if (! resampling)
        {
            ring.push (input.getReadPointer (0), input.getReadPointer (1), held);
            held = 0;
        }
        else
        {
            // At the end the last frames are played out as far as they reach.
            const int frames = next < end ? turnFrames : juce::jmin (turnFrames, (int) ((double) held / ratio));
            int used = 0;
            for (int ch = 0; ch < 2; ++ch)
                used = interpolators[ch].process (ratio, input.getReadPointer (ch), output.getWritePointer (ch), frames, held, 0);
            ring.push (output.getReadPointer (0), output.getReadPointer (1), frames);
            used = juce::jlimit (0, held, used);
            for (int ch = 0; ch < 2; ++ch)
                std::memmove (input.getWritePointer (ch), input.getReadPointer (ch, used), sizeof (float) * (size_t) (held - used));
            held -= used;
            if (frames <= 0)
                held = 0;
        }
        if (next >= end && held == 0)
            break;
    }
    ring.finishPushing();
}
} // namespace quillon
