// The baseline of bench/standalone-cpu.sh: a window with one component of the given size that a
// timer repaints whole at the given rate, drawing a filled background and a moving line, as the
// plainest framework application that refreshes a view of that size would.
// Usage: bench_minimal_repaint_app [fps] [width] [height]; runs until terminated.
#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <csignal>
#include <cstdlib>

namespace
{
struct RepaintedView : juce::Component, juce::Timer
{
    RepaintedView (int framesPerSecond, int width, int height)
    {
        setOpaque (true);
        setSize (width, height);
        startTimer (1000 / juce::jlimit (1, 60, framesPerSecond));
    }

    void timerCallback() override
    {
        position = (position + 3) % juce::jmax (1, getWidth());
        repaint();
    }

    void paint (juce::Graphics& g) override
    {
        g.fillAll (juce::Colour (0xff1c1f24));
        g.setColour (juce::Colour (0xffe0533d));
        g.fillRect ((float) position, 0.0f, 1.5f, (float) getHeight());
    }

    int position = 0;
};

std::atomic<bool> stopRequested { false };
} // namespace

int main (int argc, char** argv)
{
    const int fps = argc > 1 ? std::atoi (argv[1]) : 30;
    const int width = argc > 2 ? std::atoi (argv[2]) : 1600;
    const int height = argc > 3 ? std::atoi (argv[3]) : 120;

    const juce::ScopedJuceInitialiser_GUI framework;
    std::signal (SIGTERM, [] (int) { stopRequested = true; });

    juce::DocumentWindow window ("Minimal", juce::Colours::black, juce::DocumentWindow::allButtons);
    window.setUsingNativeTitleBar (true);
    window.setContentOwned (new RepaintedView (fps, width, height), true);
    window.setVisible (true);

    // Ends the loop from the message thread once a termination was asked for.
    struct Watch : juce::Timer
    {
        void timerCallback() override
        {
            if (stopRequested)
                juce::MessageManager::getInstance()->stopDispatchLoop();
        }
    } watch;
    watch.startTimer (100);

    juce::MessageManager::getInstance()->runDispatchLoop();
    return 0;
}
