// The disk thread's throughput (48 kHz stereo, each bit depth) as a multiple of real time, beside
// the framework's ThreadedWriter writing the same audio into the same files (30-second segments
// with the same stamp) on the same disk in the same run (the disk thread's time over its time is
// the counter vsThreadedWriter). Then a soak: ten minutes of 192 kHz audio pushed in 32-frame
// blocks at eight times real time, every frame checked.
#include "bench/support/Median.h"
#include "recorder/DiskRecorder.h"
#include "support/SegmentReading.h"
#include "support/TestSignals.h"
#include "wav/SegmentStamp.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

using namespace quillon;

namespace
{
using Clock = std::chrono::steady_clock;

constexpr double rate = 48000.0;
constexpr int blockFrames = 4096;
constexpr juce::int64 framesPerRun = (juce::int64) (300 * rate); // five minutes of audio

double secondsSince (Clock::time_point start)
{
    return std::chrono::duration<double> (Clock::now() - start).count();
}

// Noise-like audio that 24-bit conversion cannot make trivially compressible or constant.
juce::AudioBuffer<float> sourceAudio()
{
    juce::AudioBuffer<float> audio (2, 1 << 16);
    juce::Random random (1);
    for (int ch = 0; ch < 2; ++ch)
        for (int k = 0; k < audio.getNumSamples(); ++k)
            audio.setSample (ch, k, 0.5f * std::sin (0.013f * (float) k + (float) ch) + 0.1f * (random.nextFloat() - 0.5f));
    return audio;
}

// Frames [done, done + n) of the endless source, as channel pointers.
struct Block
{
    const float* channels[2];
};

Block blockAt (const juce::AudioBuffer<float>& audio, juce::int64 done)
{
    const int offset = (int) (done % (audio.getNumSamples() - blockFrames));
    return { { audio.getReadPointer (0, offset), audio.getReadPointer (1, offset) } };
}

// Seconds the disk thread needs for framesPerRun frames, from the first push to the last segment
// file finished. Each push wakes the thread, as each write to a ThreadedWriter wakes its thread:
// an idle thread's poll is no part of its throughput.
double timeDiskRecorder (int bitDepth, const juce::AudioBuffer<float>& audio, const juce::File& folder)
{
    auto recorder = std::make_unique<DiskRecorder>();
    recorder->bitDepth = bitDepth;
    recorder->setSampleRate (rate);
    recorder->setFolder (folder);

    const auto start = Clock::now();
    for (juce::int64 done = 0; done < framesPerRun;)
    {
        // Whole blocks, the last one cut short: exactly framesPerRun frames, ten whole segments.
        const int n = (int) juce::jmin ((juce::int64) blockFrames, framesPerRun - done);
        if (DiskRecorder::queueCapacity - 1 - recorder->getNumQueuedFrames() < n)
        {
            std::this_thread::yield();
            continue;
        }
        const auto b = blockAt (audio, done);
        recorder->push (b.channels[0], b.channels[1], n);
        recorder->notify();
        done += n;
    }
    while (recorder->getNumQueuedFrames() > 0)
        std::this_thread::yield();
    recorder.reset();
    return secondsSince (start);
}

// The framework's way to the recorder's files: one ThreadedWriter per 30-second segment, each file
// stamped like the recorder's, all on one background thread. At each cut the next writer starts
// while the one before finishes its frames on the thread; that one is destroyed (its header
// finished, its file closed) at the next cut, or at the end.
double timeThreadedWriter (int bitDepth, const juce::AudioBuffer<float>& audio, const juce::File& folder)
{
    using ThreadedWriter = juce::AudioFormatWriter::ThreadedWriter;
    juce::TimeSliceThread thread ("ThreadedWriter");
    thread.startThread();
    const auto segment = (juce::int64) (rate * DiskRecorder::segmentSeconds);
    const quillon::SegmentStamp run { quillon::newRunId(), juce::Time::getCurrentTime(), 0 };
    int files = 0;
    const auto startSegment = [&] {
        auto stamp = run;
        stamp.timeReference = files * segment;
        auto* stream = new juce::FileOutputStream (folder.getChildFile ("threaded" + juce::String (files++) + ".wav"), 32768);
        auto* writer = juce::WavAudioFormat().createWriterFor (stream, rate, juce::AudioChannelSet::stereo(), bitDepth,
                                                               quillon::stampMetadata (stamp), 0);
        return std::make_unique<ThreadedWriter> (writer, thread, DiskRecorder::queueCapacity);
    };
    const auto start = Clock::now();
    auto current = startSegment();
    std::unique_ptr<ThreadedWriter> previous;
    for (juce::int64 done = 0, inSegment = 0; done < framesPerRun;)
    {
        if (inSegment == segment)
        {
            previous = std::move (current);
            current = startSegment();
            inSegment = 0;
        }
        const int n = (int) juce::jmin ((juce::int64) blockFrames, segment - inSegment);
        const auto b = blockAt (audio, done);
        if (current->write (b.channels, n))
        {
            done += n;
            inSegment += n;
        }
        else
            std::this_thread::yield();
    }
    previous.reset(); // writes what is left and finishes the file
    current.reset();
    return secondsSince (start);
}

void DiskThroughput48k (benchmark::State& state)
{
    const int bitDepth = (int) state.range (0);
    const auto audio = sourceAudio();
    std::vector<double> recorder, threaded, ratios;
    for (auto _ : state)
    {
        // Each round runs both, in an alternating order, each into a fresh folder.
        double times[2] = {};
        for (int k = 0; k < 2; ++k)
        {
            const auto folder = quillon::test::makeScratchFolder ("throughput");
            const int which = (k + (int) recorder.size()) % 2;
            times[which] = which == 0 ? timeDiskRecorder (bitDepth, audio, folder) : timeThreadedWriter (bitDepth, audio, folder);
            folder.deleteRecursively();
        }
        recorder.push_back (times[0]);
        threaded.push_back (times[1]);
        ratios.push_back (times[0] / times[1]);
        state.SetIterationTime (times[0]);
    }

    // Medians: a round that met the system's write-back of earlier rounds' files stands aside.
    using quillon::bench::median;
    const double audioSeconds = (double) framesPerRun / rate;
    state.counters["recorder_xRealTime"] = audioSeconds / median (recorder);
    state.counters["threadedWriter_xRealTime"] = audioSeconds / median (threaded);
    state.counters["vsThreadedWriter"] = median (ratios); // time: at most 1 is the goal
}

// Ten minutes of 192 kHz audio in 32-frame blocks at eight times real time. Counters: frames
// pushed, frames found in the files, frames that differ from what was pushed, files and whether
// every file but the last holds exactly 30 seconds.
void Soak192kAt8xRealTime (benchmark::State& state)
{
    constexpr double soakRate = 192000.0;
    constexpr int block = 32;
    constexpr juce::int64 total = (juce::int64) (600 * soakRate);
    constexpr double speed = 8.0;
    const auto segment = (juce::int64) (30 * soakRate);

    for (auto _ : state)
    {
        const auto folder = quillon::test::makeScratchFolder ("soak");
        int maxQueued = 0;
        {
            DiskRecorder recorder;
            recorder.setSampleRate (soakRate);
            recorder.setFolder (folder);
            quillon::test::waitUntilDrained (recorder);

            float left[block], right[block];
            const auto start = Clock::now();
            for (juce::int64 pushed = 0; pushed < total;)
            {
                const auto due = juce::jmin (total, (juce::int64) (secondsSince (start) * soakRate * speed));
                for (; pushed + block <= due; pushed += block)
                {
                    for (int k = 0; k < block; ++k)
                    {
                        left[k] = quillon::test::signature (pushed + k, 0);
                        right[k] = quillon::test::signature (pushed + k, 1);
                    }
                    recorder.push (left, right, block);
                }
                maxQueued = juce::jmax (maxQueued, recorder.getNumQueuedFrames());
                std::this_thread::sleep_for (std::chrono::microseconds (500));
            }
            quillon::test::waitUntilDrained (recorder, 60000);
        }

        state.PauseTiming();
        juce::int64 found = 0, wrong = 0;
        bool exactSegments = true;
        const auto files = quillon::test::segmentFiles (folder);
        for (int i = 0; i < files.size(); ++i)
        {
            const auto view = quillon::test::readWithJuce (files[i]);
            if (! view.has_value())
            {
                exactSegments = false;
                continue;
            }
            if (i + 1 < files.size() && view->frames != segment)
                exactSegments = false;
            wrong += quillon::test::countSignatureMismatches (*view, found, 0, view->frames);
            found += view->frames;
        }
        folder.deleteRecursively();
        state.ResumeTiming();

        state.counters["framesPushed"] = (double) total;
        state.counters["framesInFiles"] = (double) found;
        state.counters["framesDropped"] = (double) (total - found);
        state.counters["framesWrong"] = (double) wrong;
        state.counters["files"] = files.size();
        state.counters["segmentsExact"] = exactSegments ? 1 : 0;
        state.counters["maxQueuedSeconds"] = maxQueued / soakRate;
    }
}
} // namespace

BENCHMARK (DiskThroughput48k)->ArgName ("bitDepth")->Arg (16)->Arg (24)->Arg (32)->Iterations (9)->UseManualTime()->Unit (benchmark::kSecond);
BENCHMARK (Soak192kAt8xRealTime)->Iterations (1)->UseRealTime()->Unit (benchmark::kSecond);
