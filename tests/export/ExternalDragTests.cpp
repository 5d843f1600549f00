// The real thing once: a pointer driven through the X server presses in a window of this process,
// the export runs from that window's drag handler and hands its file to the system's drag, and a
// window of another process that accepts file drops receives the finished clip.
#include "WavReadBack.h"
#include "export/ClipExport.h"
#include "export/ClipFile.h"
#include "support/ProcessorHarness.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

using namespace quillon::test;

namespace
{
// Exports the first 4000 frames of the loop on the first drag of a press, as the editor does.
struct ExportingWindow : juce::Component
{
    explicit ExportingWindow (QuillonProcessor& p) : processor (p) {}

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::darkgrey); }
    void mouseDrag (const juce::MouseEvent& e) override
    {
        if (exported || e.getDistanceFromDragStart() < 5)
            return;
        exported = true;
        quillon::exportClip (processor, 0, 4000, quillon::externalFileDrag (*this));
    }

    QuillonProcessor& processor;
    bool exported = false;
};

// Runs the message loop until `done` or the time is up, calling `step` every 50 ms. The framework's
// loop cannot be restarted once stopped, so this runs once per process.
template <typename Step, typename Condition>
void runLoop (Step step, Condition done, int milliseconds)
{
    struct Driver : juce::Timer
    {
        Driver (Step s, Condition d, juce::uint32 e) : step (s), done (d), end (e) {}
        void timerCallback() override
        {
            step();
            if (done() || juce::Time::getMillisecondCounter() > end)
            {
                stopTimer();
                juce::MessageManager::getInstance()->stopDispatchLoop();
            }
        }
        Step step;
        Condition done;
        juce::uint32 end;
    } driver (step, done, juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds);
    driver.startTimer (50);
    juce::MessageManager::getInstance()->runDispatchLoop();
}
} // namespace

TEST (ExternalDrag, ADroppedClipArrivesInAnotherProgramAsAFinishedWavFile)
{
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        GTEST_SKIP() << "needs an X display (run under tests/support/with-display.sh)";

    ProcessorHarness h (48000.0, 0.5);
    h->autoTrim = false;
    h.captureSignature (4000);

    ExportingWindow source (*h);
    source.setBounds (100, 100, 200, 150);
    source.addToDesktop (0);
    source.setVisible (true);

    const auto home = juce::File (juce::SystemStats::getEnvironmentVariable ("HOME", {}));
    const auto ready = home.getChildFile ("drop-target-ready");
    const auto dropped = home.getChildFile ("drop-target-dropped");
    juce::ChildProcess target, pointer;
    ASSERT_TRUE (target.start (juce::StringArray { QUILLON_DROP_TARGET, "500", "100", ready.getFullPathName(),
                                                   dropped.getFullPathName() }));

    // Once the target is shown: press in the source, move past the threshold, travel to the
    // target and release there.
    bool pointerStarted = false;
    runLoop (
        [&]
        {
            if (ready.exists() && ! pointerStarted)
                pointerStarted = pointer.start (juce::StringArray {
                    "xdotool", "mousemove", "150", "170", "mousedown", "1", "sleep", "0.2", "mousemove", "160", "175",
                    "sleep", "0.2", "mousemove", "350", "175", "sleep", "0.2", "mousemove", "590", "175", "sleep",
                    "0.3", "mousemove", "600", "180", "sleep", "0.3", "mouseup", "1" });
        },
        [&] { return dropped.exists(); }, 15000);
    pointer.waitForProcessToFinish (5000);
    target.waitForProcessToFinish (5000);

    ASSERT_TRUE (pointerStarted) << "the drop target never showed, or xdotool did not start";
    ASSERT_TRUE (source.exported);
    ASSERT_TRUE (dropped.existsAsFile()) << "nothing was dropped on the other program's window";
    const auto files = juce::StringArray::fromLines (dropped.loadFileAsString());
    ASSERT_EQ (files.size(), 1) << dropped.loadFileAsString();
    const juce::File clip (files[0]);
    EXPECT_TRUE (clip.isAChildOf (quillon::clipFolder()));
    const auto content = readWithJuce (clip);
    ASSERT_TRUE (content.readable) << clip.getFullPathName();
    EXPECT_TRUE (framesMatch (content.frames, 4000, [] (int k, int ch) { return signature (k, ch); }, 0.0f));
}
