// A window in a process of its own that accepts file drops, as a host or a file manager would:
// drop-target <x> <y> <ready-file> <dropped-file>. Once shown it creates the ready file; the paths
// of the first drop are written to the dropped file, one a line, and the program ends. It gives up
// after 20 seconds.
#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
struct DropWindow : juce::Component, juce::FileDragAndDropTarget, juce::Timer
{
    DropWindow (juce::File readyFile, juce::File droppedFile) : ready (readyFile), dropped (droppedFile) {}

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::darkblue); }
    bool isInterestedInFileDrag (const juce::StringArray&) override { return true; }
    void filesDropped (const juce::StringArray& files, int, int) override
    {
        dropped.replaceWithText (files.joinIntoString ("\n"));
        juce::MessageManager::getInstance()->stopDispatchLoop();
    }

    void timerCallback() override
    {
        if (! ready.exists() && isShowing())
            ready.create();
        if (++ticks > 400)
            juce::MessageManager::getInstance()->stopDispatchLoop();
    }

    juce::File ready, dropped;
    int ticks = 0;
};
} // namespace

int main (int argc, char** argv)
{
    if (argc != 5)
        return 2;
    const juce::ScopedJuceInitialiser_GUI framework;
    DropWindow window { juce::File (argv[3]), juce::File (argv[4]) };
    window.setBounds (juce::String (argv[1]).getIntValue(), juce::String (argv[2]).getIntValue(), 200, 150);
    window.addToDesktop (0);
    window.setVisible (true);
    window.startTimer (50);
    juce::MessageManager::getInstance()->runDispatchLoop();
    return window.dropped.exists() ? 0 : 1;
}
