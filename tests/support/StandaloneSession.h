#pragma once

#include "support/SegmentReading.h"

#include <juce_data_structures/juce_data_structures.h>
#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

// The real standalone application under the test's X server, with a JACK dummy server of the
// test's own: starting and stopping processes, finding and driving the application's window,
// and the framework wrapper's settings file.
struct _XDisplay;

namespace quillon::test
{
// An X window id (Xlib's Window); Xlib's header stays out of this one, as its macros clash with
// the framework's names.
using Window = unsigned long;

// A child process, with its output discarded unless a log file is named. One still running at
// the end gets SIGTERM, and SIGKILL if it has not ended 5 s later; it also gets SIGTERM when the
// test process dies first. Its input is empty, or with keepInputOpen a pipe that stays open until
// then, for programs that quit at the end of their input.
class Process
{
public:
    explicit Process (const std::vector<std::string>& args, const std::string& logFile = {}, bool keepInputOpen = false);
    ~Process();

    pid_t pid() const { return id; }
    bool signal (int sig) const;
    // Forgets a process that is still running: it is neither signalled nor waited for again.
    void abandon() { id = -1; }

    // The exit code once the process has ended, if it ends within timeoutMs (128 + the signal
    // for a process ended by a signal).
    std::optional<int> waitForExit (int timeoutMs);

private:
    pid_t id = -1;
    int inputPipe = -1;
    std::optional<int> exitStatus;
};

// Runs a tool (xdotool, jack_connect, import) to its end: true when it exits with 0 in time.
bool runTool (const juce::StringArray& command, int timeoutMs = 15000);

// Opens the editor's settings menu with a right-click at `at` (on the screen) and walks it with
// the keyboard as a user can: the keys in order, xdotool's names ("Down", "Right", "Return").
bool pickFromMenu (juce::Point<int> at, const juce::StringArray& keys);

// Whether the process has an anonymous memory mapping of between `bytes` and 1 MB more: a block
// that big is only ever the capture loop.
bool hasMappingOfSize (pid_t pid, unsigned long bytes);

// A JACK dummy server at 48 kHz in 256-frame periods, in synchronous mode, under a name unique
// to this test process, which the application and JACK clients started afterwards find through
// the environment (which also keeps them from starting a server of their own).
//
// JACK2 keeps its servers in a machine-wide registry of 8 slots, and a server that does not
// unregister (one killed, or stuck in start-up) keeps its slot until the registry file goes: the
// server is only ever stopped with SIGTERM and waited for, and the tests that start one take a
// slot of ctest's "jack" resource (tests/jack-resources.json), which allows fewer at once.
class JackServer
{
public:
    JackServer();
    ~JackServer();
    bool isRunning() const { return running; }
    const std::string& name() const { return serverName; }
    // What the server wrote (its xruns, for one).
    juce::String log() const;
    // Why the server is not running, with its log; empty while it runs.
    const juce::String& whyNotRunning() const { return failure; }

private:
    // A file lock that the tests' servers, in any process, take in turn from their start until
    // they take clients (StandaloneSession.cpp).
    class StartTurn
    {
    public:
        StartTurn();
        ~StartTurn() { end(); }
        void end();

    private:
        int fd = -1;
    };

    std::string serverName;
    StartTurn turn; // before the server: taken before it starts
    Process server;
    bool running = false;
    juce::String failure;
};

// An X server of the test's own with one screen of the given size, made the display of this
// process and of the programs it starts for the lifetime of the object.
class XServer
{
public:
    XServer (int width, int height);
    ~XServer();
    bool isRunning() const { return ! display.empty(); }
    // ":N", or empty when it did not start.
    const std::string& name() const { return display; }

private:
    std::string logFile;
    Process server;
    std::string display;
    std::optional<std::string> savedDisplay;
};

// A connection to the test's X server. It interns the window-manager atoms that the framework only
// looks up (a bare Xvfb has none, and forgets them when its last client leaves), and it is how the
// test closes the application's window the way a window manager does.
class XConnection
{
public:
    XConnection();
    ~XConnection();

    bool isOpen() const { return display != nullptr; }

    // The top-level window titled `title` that the process `pid` has mapped, or 0.
    Window windowOf (pid_t pid, const std::string& title = "Quillon") const;
    std::string titleOf (Window window) const;

    // The window's place on the screen and its size.
    juce::Rectangle<int> boundsOf (Window window) const;

    // What a window manager sends when the user clicks the close button.
    void requestClose (Window window) const;

    // Changes a property of the window. The framework reads X events only when its connection
    // has new data, so an event that Xlib had already queued (the close request, sometimes) waits
    // for the next one; on a desktop something always follows, here this does.
    void nudge (Window window) const;

private:
    _XDisplay* display;
};

// The standalone wrapper's own settings file (in the run's HOME) and its format.
juce::File wrapperSettingsFile();
juce::PropertiesFile wrapperSettings();

// Writes a settings file that selects the JACK server's system ports at 48 kHz, with the input's
// feedback guard as given and, when not empty, the plug-in state blob.
void seedWrapperSettings (bool inputMuted, const juce::MemoryBlock& state = {});

// The plug-in state blob the settings file holds now (empty when none).
juce::MemoryBlock savedPluginState();

// The running standalone application and its window.
class Standalone
{
public:
    Standalone();

    pid_t pid() const { return process.pid(); }
    Process& running() { return process; }

    // Waits for the window to be mapped; 0 when it never is.
    Window waitForWindow (const XConnection& x, int timeoutMs = 20000);

    // Closes the window as a user does; the exit code, when it exits.
    std::optional<int> closeWindow (const XConnection& x);

private:
    Process process;
    Window window = 0;
};
} // namespace quillon::test

namespace quillon::test
{
// What the RIFF header of a WAV file states, against the file's real length.
struct WavHeaderCheck
{
    bool parsed = false;
    juce::int64 fileBytes = 0;
    juce::int64 riffEnd = 0;   // where the RIFF size says the file ends
    juce::int64 dataStart = 0; // where the data chunk's audio begins
    juce::int64 dataEnd = 0;   // where the data chunk's size says its audio ends
    int blockAlign = 0;        // bytes per frame
    juce::int64 dataFrames() const { return blockAlign > 0 ? (dataEnd - dataStart) / blockAlign : 0; }
    bool complete() const { return parsed && riffEnd == fileBytes && dataEnd == fileBytes; }
};
WavHeaderCheck checkWavHeader (const juce::File& file);
} // namespace quillon::test
