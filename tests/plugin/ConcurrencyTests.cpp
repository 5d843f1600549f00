// Threads as a host runs them: an audio thread in processBlock (under the callback lock, as the
// framework's wrappers hold it), while the message thread reads the loop, peaks and write position
// and starts and stops previews, and a host thread re-prepares. Built with ThreadSanitizer and
// AddressSanitizer these tests show the accesses are race-free and never touch freed storage.
#include "plugin/CaptureStorage.h"
#include "support/AudioThread.h"
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

using quillon::loadFrame;
using quillon::loadRelaxed;
using quillon::test::AudioThread;
using quillon::test::frameOf;
using quillon::test::ProcessorHarness;

TEST (Concurrency, ReadersSeeOnlyFramesThatBelongAtTheirIndexWhileAudioRuns)
{
    // 16384 frames: a divisor of the signature's 2^20 period, so a frame's value names its index.
    ProcessorHarness h (16384.0, 1.0);
    auto& p = *h;
    const int length = h.loopLength();
    AudioThread audio (p, 512);

    long checked = 0, copies = 0;
    const auto until = juce::Time::getMillisecondCounter() + 700;
    while (juce::Time::getMillisecondCounter() < until)
    {
        const juce::ScopedLock storage (p.loopStorageLock);
        const juce::int64 written = p.writePosition.load();
        const float* left = p.loop.getReadPointer (0);
        for (int i = 0; i < length; i += 97)
        {
            const auto frame = frameOf (loadFrame (left, i));
            if (frame >= 0)
                ASSERT_EQ (frame % length, i) << "written " << written;
            ++checked;
        }
        for (int b = 0; b < p.numPeakBlocks; ++b)
        {
            ASSERT_LE (loadRelaxed (p.peaks[(size_t) b * 4]), 0.0f);
            ASSERT_GE (loadRelaxed (p.peaks[(size_t) b * 4 + 1]), 0.0f);
        }

        // Previews started and stopped from this thread while the audio thread advances them.
        const juce::int64 now = p.writePosition.load();
        p.previewEnd = now;
        p.previewPosition = juce::jmax ((juce::int64) 0, now - 4000);
        // The unpaced audio thread may lap the loop before the copy starts; then nothing is left.
        juce::AudioBuffer<float> clip;
        if (now > 0 && p.copyRegion (now - 1000, now, clip))
            ++copies;
        p.previewPosition = -1;

        // Stereo and "Left only" in turn: blocks switch between two stored channels and one kept
        // for both while copies and previews read the right channel.
        p.inputMode = p.inputMode.load() == 0 ? 2 : 0;
    }
    EXPECT_GT (checked, 0);
    EXPECT_GT (copies, 0);
}

TEST (Concurrency, ACopyRightAfterARebuildGetsTheFirstCapturedFrames)
{
    // The first block after a rebuild is the one that resets the loop buffer's clear flag: copies
    // race it here, and must return the captured frames, never zeros, as soon as any are held.
    ProcessorHarness h (48000.0, 0.5);
    auto& p = *h;
    AudioThread audio (p, 128, std::chrono::microseconds (500));

    juce::AudioBuffer<float> clip;
    int caught = 0;
    for (int round = 0; round < 200; ++round)
    {
        p.setDuration (round % 2 == 0 ? 0.25 : 0.5);
        // The first frames stay held for a whole lap of the loop (at least 47 paced blocks).
        bool copied = false;
        while (! (copied = p.copyRegion (0, 64, clip)) && p.writePosition.load() < 12000)
            std::this_thread::yield();
        if (! copied)
            continue;
        ++caught;
        for (int ch = 0; ch < 2; ++ch)
        {
            const auto first = frameOf (clip.getSample (ch, 0));
            ASSERT_GE (first, 0) << "round " << round << ": a copy of captured frames came out silent";
            for (int k = 1; k < clip.getNumSamples(); ++k)
                ASSERT_EQ (frameOf (clip.getSample (ch, k)), (first + k) % (1 << 20)) << "round " << round;
        }
    }
    EXPECT_GT (caught, 0);
}

TEST (Concurrency, AStopStoredDuringABlockIsNeverOverwritten)
{
    ProcessorHarness h (48000.0, 10.0);
    auto& p = *h;
    h.captureSignature (48000 * 5);
    AudioThread audio (p, 4096);

    juce::Random random (7);
    for (int round = 0; round < 400; ++round)
    {
        const juce::int64 now = p.writePosition.load();
        p.previewEnd = now;
        p.previewPosition = now - 48000 * 4;
        // The audio thread runs block after block, so the stop lands at some point of one.
        std::this_thread::sleep_for (std::chrono::microseconds (random.nextInt (2000)));
        p.previewPosition = -1;
        // Any block that read the old position has finished after two more blocks.
        audio.waitForBlocks (2);
        ASSERT_EQ (p.previewPosition.load(), -1) << "round " << round;
    }
}

TEST (Concurrency, DurationChangesOnTheMessageThreadNeverOverlapABlock)
{
    ProcessorHarness h (48000.0, 1.0);
    auto& p = *h;
    AudioThread audio (p, 256);
    for (int i = 0; i < 60; ++i)
    {
        p.setDuration (i % 2 == 0 ? 0.25 : 0.5);
        audio.waitForBlocks (3);
        const juce::ScopedLock storage (p.loopStorageLock);
        EXPECT_GT (p.writePosition.load(), 0);
    }
}

TEST (Concurrency, APrepareOnTheHostThreadNeverFreesStorageUnderAReader)
{
    ProcessorHarness h (48000.0, 1.0);
    auto& p = *h;

    std::atomic<bool> stop { false };
    std::thread host ([&] {
        // The host re-prepares at changing rates: every call reallocates the loop and the peaks.
        for (int i = 0; ! stop; ++i)
            p.prepareToPlay (i % 2 == 0 ? 44100.0 : 96000.0, 512);
    });

    double sum = 0.0;
    juce::AudioBuffer<float> clip;
    const auto until = juce::Time::getMillisecondCounter() + 500;
    while (juce::Time::getMillisecondCounter() < until)
    {
        const juce::ScopedLock storage (p.loopStorageLock);
        const int length = p.loop.getNumSamples();
        for (int ch = 0; ch < p.loop.getNumChannels(); ++ch)
            sum += loadFrame (p.loop.getReadPointer (ch), length - 1);
        for (int b = 0; b < p.numPeakBlocks; b += 50)
            sum += loadRelaxed (p.peaks[(size_t) b * 4 + 3]);
        p.copyRegion (0, 10, clip);
    }
    stop = true;
    host.join();
    EXPECT_EQ (sum, 0.0);
}
