// The standalone application: the framework's standalone window and settings file, made exactly
// as the framework's own standalone application makes them, with four additions a desktop program
// needs:
// - The window fits its display: a stored size that, with the title bar around it, does not fit
//   the display's work area opens at the largest size of its proportions that does.
// - SIGTERM, SIGHUP and SIGINT (a session logging out, a service manager, `kill`, a closed or
//   interrupted terminal) end it as its window's close button does: the settings are saved and
//   the open segment file is finished.
// - A changed setting (the plug-in's state, the audio setup, the input's mute) reaches the
//   settings file within a second, on the message thread, so a crash or a killed process loses
//   none. The plug-in leaves saving to its host.
// - Whether the audio device has an open input reaches the processor within the same time, so
//   the editor can say "No audio input" (a plug-in's input is its host's business).

// Before the framework's wrapper headers, which define Component as a macro.
#include "editor/QuillonEditor.h"

#include <juce_audio_plugin_client/utility/juce_IncludeModuleHeaders.h>

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

#if JUCE_LINUX || JUCE_BSD
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace
{
#if JUCE_LINUX || JUCE_BSD
// A signal only writes a byte into a pipe (all a handler may safely do); the message loop reads
// it and asks the application to quit.
class QuitOnSignals
{
public:
    explicit QuitOnSignals (std::function<void()> quitRequested) : onQuit (std::move (quitRequested))
    {
        if (pipe (fds) != 0)
            return;
        for (const int fd : fds)
        {
            fcntl (fd, F_SETFL, fcntl (fd, F_GETFL) | O_NONBLOCK);
            fcntl (fd, F_SETFD, FD_CLOEXEC);
        }
        writeEnd.store (fds[1]);
        juce::LinuxEventLoop::registerFdCallback (fds[0], [this] (int fd) {
            char drained[16];
            while (read (fd, drained, sizeof (drained)) > 0)
            {
            }
            onQuit();
        });

        struct sigaction action {};
        action.sa_handler = [] (int) {
            const int savedErrno = errno;
            const char byte = 1;
            [[maybe_unused]] const auto written = write (writeEnd.load(), &byte, 1);
            errno = savedErrno;
        };
        sigemptyset (&action.sa_mask);
        action.sa_flags = SA_RESTART;
        for (const int sig : handled)
            sigaction (sig, &action, nullptr);
    }

    ~QuitOnSignals()
    {
        if (fds[0] < 0)
            return;
        struct sigaction fallback {};
        fallback.sa_handler = SIG_DFL;
        for (const int sig : handled)
            sigaction (sig, &fallback, nullptr);
        juce::LinuxEventLoop::unregisterFdCallback (fds[0]);
        writeEnd.store (-1);
        close (fds[0]);
        close (fds[1]);
    }

private:
    static constexpr int handled[] = { SIGTERM, SIGHUP, SIGINT };
    static inline std::atomic<int> writeEnd { -1 };
    int fds[2] { -1, -1 };
    std::function<void()> onQuit;
};
#endif

class QuillonStandaloneApp final : public juce::JUCEApplication, private juce::Timer
{
public:
    QuillonStandaloneApp()
    {
        juce::PropertiesFile::Options options;
        options.applicationName = getApplicationName();
        options.filenameSuffix = ".settings";
        options.osxLibrarySubFolder = "Application Support";
#if JUCE_LINUX || JUCE_BSD
        options.folderName = "~/.config";
#else
        options.folderName = "";
#endif
        appProperties.setStorageParameters (options);
    }

    const juce::String getApplicationName() override { return juce::CharPointer_UTF8 (JucePlugin_Name); }
    const juce::String getApplicationVersion() override { return JucePlugin_VersionString; }
    bool moreThanOneInstanceAllowed() override { return true; }
    void anotherInstanceStarted (const juce::String&) override {}

    void initialise (const juce::String&) override
    {
        mainWindow = std::make_unique<juce::StandaloneFilterWindow> (
            getApplicationName(),
            juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
            appProperties.getUserSettings(), false);
        // Without a saved place the framework centres the window on the main display.
        auto* settings = appProperties.getUserSettings();
        fitToDisplay (! (settings->containsKey ("windowX") && settings->containsKey ("windowY")));
        mainWindow->setVisible (true);
#if JUCE_LINUX || JUCE_BSD
        signals = std::make_unique<QuitOnSignals> ([this] { systemRequestedQuit(); });
#endif
        startTimer (saveCheckMs);
    }

    void shutdown() override
    {
        stopTimer();
#if JUCE_LINUX || JUCE_BSD
        signals = nullptr;
#endif
        mainWindow = nullptr; // deletes the processor, which finishes the open segment file
        appProperties.saveIfNeeded();
    }

    void systemRequestedQuit() override
    {
        if (mainWindow != nullptr)
            mainWindow->pluginHolder->savePluginState();

        // A dialog that is open (the audio settings, a file chooser) is closed first.
        if (juce::ModalComponentManager::getInstance()->cancelAllModalComponents())
            juce::Timer::callAfterDelay (100, [] {
                if (auto* app = juce::JUCEApplicationBase::getInstance())
                    app->systemRequestedQuit();
            });
        else
            quit();
    }

private:
    // How often the processor's state is compared with what was saved last.
    static constexpr int saveCheckMs = 250;

    // Fits the editor, with the window's title bar, borders and notice around it, into the work
    // area of the display the window is on, and moves the window onto that display. The editor
    // keeps its stored size for a larger display.
    void fitToDisplay (bool centre)
    {
        auto* holder = mainWindow->getPluginHolder();
        auto* editor = holder->processor != nullptr ? dynamic_cast<quillon::QuillonEditor*> (holder->processor->getActiveEditor())
                                                    : nullptr;
        const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (mainWindow->getBounds());
        fittedEditor = editor;
        if (editor == nullptr || display == nullptr)
            return;

        juce::BorderSize<int> frame;
        if (auto* peer = mainWindow->getPeer())
            if (const auto nativeFrame = peer->getFrameSizeIfPresent())
                frame = *nativeFrame;
        const auto area = display->userArea;
        const auto around = frame.addedTo (mainWindow->getBounds());
        editor->fitWithin ({ area.getWidth() - (around.getWidth() - editor->getWidth()),
                             area.getHeight() - (around.getHeight() - editor->getHeight()) });

        const auto outer = frame.addedTo (mainWindow->getBounds());
        if (! area.contains (outer))
            mainWindow->setBounds (frame.subtractedFrom (centre ? outer.withCentre (area.getCentre())
                                                                : outer.constrainedWithin (area)));
    }

    void timerCallback() override
    {
        auto* holder = mainWindow != nullptr ? mainWindow->getPluginHolder() : nullptr;
        if (holder == nullptr || holder->processor == nullptr)
            return;

        // "Reset to default state" replaces the editor with one at the default size.
        if (fittedEditor == nullptr && holder->processor->getActiveEditor() != nullptr)
            fitToDisplay (false);

        if (auto* ours = dynamic_cast<quillon::QuillonProcessor*> (holder->processor.get()))
        {
            auto* device = holder->deviceManager.getCurrentAudioDevice();
            const bool hasInput = device != nullptr && device->isOpen() && ! device->getActiveInputChannels().isZero();
            ours->noAudioInput.store (! hasInput);
        }

        juce::MemoryBlock state;
        holder->processor->getStateInformation (state);
        if (state != lastSavedState)
        {
            holder->savePluginState();
            lastSavedState = std::move (state);
        }
        // The framework stores the audio setup and the input's mute only when it quits.
        holder->saveAudioDeviceState();
        // Writes the file (atomically, through a temporary file) only when a value in it changed.
        appProperties.saveIfNeeded();
    }

    juce::ApplicationProperties appProperties;
    std::unique_ptr<juce::StandaloneFilterWindow> mainWindow;
    juce::MemoryBlock lastSavedState;
    Component::SafePointer<quillon::QuillonEditor> fittedEditor; // Component: the wrapper headers' macro for juce::Component
#if JUCE_LINUX || JUCE_BSD
    std::unique_ptr<QuitOnSignals> signals;
#endif
};
} // namespace

START_JUCE_APPLICATION (QuillonStandaloneApp)
