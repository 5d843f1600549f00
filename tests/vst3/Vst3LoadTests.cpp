// Sixteen instances of the built bundle in one host process, each recording to a folder of its
// own for a minute at 48 kHz in 64-frame blocks, each driven by a thread paced to real time, and
// one plain gain plug-in from the same framework beside them as the baseline. Every frame must
// reach the files, and no block may cost more processing time than the block lasts.
#include "HostedPlugin.h"
#include "support/TestSignals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <iostream>
#include <sys/resource.h>
#include <thread>

using namespace quillon::test;

namespace
{
constexpr double rate = 48000.0;
constexpr int blockFrames = 64;
constexpr int seconds = 60;
constexpr juce::int64 totalFrames = (juce::int64) rate * seconds;
constexpr juce::int64 blocks = totalFrames / blockFrames;
constexpr juce::int64 budgetNs = (juce::int64) (1.0e9 * blockFrames / rate); // 1.33 ms
// On a virtual machine whose host is busy, the time the host takes the processor away in the
// middle of a block is counted as the thread's CPU time too: the plain gain plug-in, which does
// nothing that could take a millisecond, then shows single blocks of 2-3 ms. A few such blocks in
// a minute are tolerated; a cost of Quillon's own shows in every block or in many.
constexpr juce::int64 toleratedOverBudget = blocks / 10000;

juce::int64 nanoseconds (clockid_t clock)
{
    timespec t {};
    clock_gettime (clock, &t);
    return (juce::int64) t.tv_sec * 1000000000 + t.tv_nsec;
}

// One instance and what its processing thread measured: the thread's own CPU time inside
// processBlock (not wall time, which a loaded machine stretches by preemption).
struct Lane
{
    std::unique_ptr<juce::AudioPluginInstance> plugin;
    juce::File folder;
    juce::int64 processNs = 0, worstBlockNs = 0, blocksOverBudget = 0, threadNs = 0;
    bool outputIntact = true;
};

// Feeds signature frames in real time: block b is due at start + b x 64 / 48 kHz; a thread that
// falls behind catches up block after block, so every frame is processed.
void drive (Lane& lane, juce::int64 startNs, bool expectUnchanged)
{
    juce::AudioBuffer<float> block (2, blockFrames);
    juce::MidiBuffer midi;
    for (juce::int64 b = 0; b < blocks; ++b)
    {
        const juce::int64 due = startNs + b * budgetNs;
        const timespec wake { (time_t) (due / 1000000000), (long) (due % 1000000000) };
        clock_nanosleep (CLOCK_MONOTONIC, TIMER_ABSTIME, &wake, nullptr);

        for (int ch = 0; ch < 2; ++ch)
            for (int k = 0; k < blockFrames; ++k)
                block.setSample (ch, k, signature (b * blockFrames + k, ch));
        const auto before = nanoseconds (CLOCK_THREAD_CPUTIME_ID);
        lane.plugin->processBlock (block, midi);
        const auto cost = nanoseconds (CLOCK_THREAD_CPUTIME_ID) - before;
        lane.processNs += cost;
        lane.worstBlockNs = std::max (lane.worstBlockNs, cost);
        lane.blocksOverBudget += cost > budgetNs ? 1 : 0;
        if (expectUnchanged && block.getSample (1, blockFrames - 1) != signature (b * blockFrames + blockFrames - 1, 1))
            lane.outputIntact = false;
    }
    lane.threadNs = nanoseconds (CLOCK_THREAD_CPUTIME_ID);
}

double processCpuSeconds()
{
    rusage usage {};
    getrusage (RUSAGE_SELF, &usage);
    return (double) usage.ru_utime.tv_sec + (double) usage.ru_stime.tv_sec
        + 1.0e-6 * (double) (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
}
} // namespace

TEST (Vst3Load, SixteenInstancesRecordAMinuteInRealTimeWithoutADroppedFrame)
{
    constexpr int instances = 16;
    std::vector<Lane> lanes (instances + 1); // the last one is the plain gain
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    for (int i = 0; i < instances; ++i)
    {
        auto& lane = lanes[(size_t) i];
        lane.plugin = loadBuiltPlugin (rate, blockFrames);
        ASSERT_NE (lane.plugin, nullptr);
        lane.folder = home.getChildFile ("Load").getChildFile ("Instance " + juce::String (i + 1));
        ASSERT_TRUE (changeSettings (*lane.plugin, [&lane] (juce::ValueTree& settings) {
            settings.setProperty ("folder", lane.folder.getFullPathName(), nullptr);
        }));
    }
    lanes.back().plugin = loadPlugin (plainGainBundle(), rate, blockFrames);
    ASSERT_NE (lanes.back().plugin, nullptr);
    for (auto& lane : lanes)
        lane.plugin->prepareToPlay (rate, blockFrames);

    const double cpuBefore = processCpuSeconds();
    const auto startNs = nanoseconds (CLOCK_MONOTONIC) + 100000000;
    {
        std::vector<std::thread> threads;
        for (size_t i = 0; i < lanes.size(); ++i)
            threads.emplace_back ([&, i] { drive (lanes[i], startNs, i < (size_t) instances); });
        for (auto& t : threads)
            t.join();
    }
    const double wallSeconds = (double) (nanoseconds (CLOCK_MONOTONIC) - startNs) * 1.0e-9;
    const double cpuDuring = processCpuSeconds() - cpuBefore;

    // Closing the instances finishes their files.
    for (int i = 0; i < instances; ++i)
        lanes[(size_t) i].plugin = nullptr;

    double quillonShare = 0.0, drivingShare = 0.0;
    juce::int64 worst = 0, overBudget = 0;
    for (int i = 0; i < instances; ++i)
    {
        const auto& lane = lanes[(size_t) i];
        SCOPED_TRACE ("instance " + std::to_string (i + 1));
        EXPECT_TRUE (lane.outputIntact);
        EXPECT_LE (lane.blocksOverBudget, toleratedOverBudget) << "worst block " << lane.worstBlockNs / 1000 << " us";
        worst = std::max (worst, lane.worstBlockNs);
        overBudget += lane.blocksOverBudget;
        quillonShare += (double) lane.processNs * 1.0e-9 / seconds / instances;
        drivingShare += (double) lane.threadNs * 1.0e-9 / seconds;

        const auto audio = recordedAudio (lane.folder);
        juce::int64 wrong = 0, firstWrong = -1;
        for (int k = 0; k < audio.getNumSamples(); ++k)
            if (audio.getSample (0, k) != signature (k, 0) || audio.getSample (1, k) != signature (k, 1))
                if (wrong++ == 0)
                    firstWrong = k;
        EXPECT_EQ (audio.getNumSamples(), totalFrames);
        EXPECT_EQ (wrong, 0) << "frames that differ from what was played, the first at " << firstWrong << " in "
                             << lane.folder.findChildFiles (juce::File::findFiles, false).size() << " files";
    }
    const auto& gain = lanes.back();
    const double gainShare = (double) gain.processNs * 1.0e-9 / seconds;
    drivingShare += (double) gain.threadNs * 1.0e-9 / seconds;
    // What the processing threads did not account for: the 16 disk threads, mostly.
    const double backgroundShare = (cpuDuring - drivingShare * seconds) / seconds / instances;

    std::cout << "processBlock CPU per instance: Quillon " << 100.0 * quillonShare << " % of one core, plain gain "
              << 100.0 * gainShare << " % (ratio " << quillonShare / gainShare << ")\n"
              << "background (disk thread) CPU per Quillon instance: " << 100.0 * backgroundShare << " % of one core\n"
              << "blocks over budget: " << overBudget << " of " << blocks * instances << "; worst Quillon block: " << (double) worst / 1000.0 << " us of a " << (double) budgetNs / 1000.0
              << " us budget; gain plug-in worst " << (double) gain.worstBlockNs / 1000.0 << " us\n"
              << "wall time " << wallSeconds << " s, process CPU " << cpuDuring << " s" << std::endl;
    RecordProperty ("quillonPercentOfCore", juce::String (100.0 * quillonShare, 4).toStdString());
    RecordProperty ("plainGainPercentOfCore", juce::String (100.0 * gainShare, 4).toStdString());
    RecordProperty ("diskThreadPercentOfCore", juce::String (100.0 * backgroundShare, 4).toStdString());
    EXPECT_LE (gain.blocksOverBudget, toleratedOverBudget);
    EXPECT_LT (wallSeconds, seconds + 5.0) << "the threads fell behind real time";
}
