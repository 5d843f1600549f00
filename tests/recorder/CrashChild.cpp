// Records signature audio the way a host would, until it is killed: first FAST seconds as fast as
// the queue takes them (by default 31: a full segment and the start of the next), then real-time
// blocks of 10 ms. After every block it writes the number of frames pushed so far to stdout
// (8 bytes), so the parent knows what was handed over when it kills this process.
//
// Usage: recorder_crash_child FOLDER [BITS [FAST [idle]]]
//   BITS: the segments' bit depth (24); idle: no real-time blocks, the open segment is left as
//   the fast part made it (its header brought up to date once, then never written again).
#include "recorder/DiskRecorder.h"
#include "support/TestSignals.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

using namespace quillon;

int main (int argc, char** argv)
{
    if (argc < 2 || argc > 5)
        return 2;
    const int bits = argc > 2 ? std::atoi (argv[2]) : 24;
    const double fastSeconds = argc > 3 ? std::atof (argv[3]) : 31.0;
    const bool idle = argc > 4 && std::strcmp (argv[4], "idle") == 0;

    constexpr double rate = 48000.0;
    constexpr int block = 480;
    DiskRecorder recorder;
    recorder.bitDepth = bits;
    recorder.setSampleRate (rate);
    recorder.setFolder (juce::File (juce::String::fromUTF8 (argv[1])));

    juce::int64 pushed = 0;
    const auto report = [&pushed] {
        std::fwrite (&pushed, sizeof (pushed), 1, stdout);
        std::fflush (stdout);
    };
    const auto pushBlock = [&] {
        const auto audio = quillon::test::signatureBlock (pushed, block);
        recorder.push (audio.getReadPointer (0), audio.getReadPointer (1), block);
        pushed += block;
        report();
    };

    while (pushed < (juce::int64) (fastSeconds * rate))
    {
        while (DiskRecorder::queueCapacity - 1 - recorder.getNumQueuedFrames() < block)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        pushBlock();
    }
    while (recorder.getNumQueuedFrames() > 0)
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    while (idle)
        std::this_thread::sleep_for (std::chrono::seconds (1));

    const auto start = std::chrono::steady_clock::now();
    for (juce::int64 n = 1;; ++n)
    {
        pushBlock();
        std::this_thread::sleep_until (start + std::chrono::microseconds (n * 10000));
    }
}
