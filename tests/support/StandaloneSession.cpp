/*
 * Starts the programs a test of the standalone application needs (an audio server, a virtual
 * display, the application itself) as child processes, and drives the application's window over an
 * X connection of the test's own. The servers announce themselves through environment variables,
 * which children inherit when they are forked and XOpenDisplay reads, so they have to be up before
 * the application starts or the connection is opened. Settings pass through the application's
 * settings file, seeded before its start and read back later. A separate check walks a WAV file's
 * chunks and notes where its header says the file and the audio end.
 */
#include "support/StandaloneSession.h"
#include "support/Waiting.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace quillon::test
{
// A failed fork leaves id at -1, which the other methods take as no process. A program that cannot
// be executed still gets an id and ends with status 127.
Process::Process (const std::vector<std::string>& args, const std::string& logFile, bool keepInputOpen)
{
    // The pointers lead into the strings of args, which outlive the exec; the cast is there
    // because execvp takes non-const pointers, though it does not change the text.
    std::vector<char*> argv;
    for (const auto& a : args)
        argv.push_back (const_cast<char*> (a.c_str()));
    argv.push_back (nullptr);

    int input[2] = { -1, -1 };
    // Close-on-exec keeps the pipe out of other children: a copy of the write end in one of them
    // would hold this child's input open after the destructor closed it. dup2 does not pass the
    // flag on, so the child's standard input survives the exec.
    if (keepInputOpen && pipe2 (input, O_CLOEXEC) != 0)
        return;

    id = fork();
    if (id == 0)
    {
        // The kernel sends SIGTERM when the thread that forked ends, so a test that crashes does
        // not leave the program running.
        prctl (PR_SET_PDEATHSIG, SIGTERM);
        dup2 (keepInputOpen ? input[0] : open ("/dev/null", O_RDONLY), STDIN_FILENO);
        // Opened once for both output streams, and for appending, so neither overwrites what the
        // other has written.
        const int out = logFile.empty() ? open ("/dev/null", O_WRONLY)
                                        : open (logFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        dup2 (out, STDOUT_FILENO);
        dup2 (out, STDERR_FILENO);
        execvp (argv[0], argv.data());
        // _exit skips the exit handlers and buffered output copied from the test process.
        _exit (127);
    }
    if (keepInputOpen)
    {
        close (input[0]);
        inputPipe = input[1];
    }
}

Process::~Process()
{
    if (id > 0 && ! exitStatus)
    {
        // Five seconds to end by itself. SIGKILL cannot be caught, so the waitpid after it needs
        // no time limit; it also reaps the child.
        kill (id, SIGTERM);
        if (! waitForExit (5000))
        {
            kill (id, SIGKILL);
            waitpid (id, nullptr, 0);
        }
    }
    if (inputPipe >= 0)
        close (inputPipe);
}

bool Process::signal (int sig) const
{
    // Once the child is reaped its pid may go to another process, so no signal is sent after that.
    return id > 0 && ! exitStatus && kill (id, sig) == 0;
}

// Looks every 10 ms without blocking. A time-out of 0 still looks once, and sleeps 10 ms if the
// child is running. A child can be reaped only once, so its status is kept and later calls return
// it at once.
std::optional<int> Process::waitForExit (int timeoutMs)
{
    for (int waited = 0; id > 0 && ! exitStatus && waited <= timeoutMs; waited += 10)
    {
        int status = 0;
        // Death by a signal is reported the way shells do: SIGTERM (15) gives 128 + 15 = 143.
        if (waitpid (id, &status, WNOHANG) == id)
            exitStatus = WIFEXITED (status) ? WEXITSTATUS (status) : 128 + WTERMSIG (status);
        else
            usleep (10000);
    }
    return exitStatus;
}

// The flags of 0 ask for no output, so a talkative tool cannot block on a pipe that nobody reads.
bool runTool (const juce::StringArray& command, int timeoutMs)
{
    juce::ChildProcess child;
    return child.start (command, 0) && child.waitForProcessToFinish (timeoutMs) && child.getExitCode() == 0;
}

bool pickFromMenu (juce::Point<int> at, const juce::StringArray& keys)
{
    // One chained xdotool command: a right click at the point, half a second for the menu to open,
    // then the keys 150 ms apart.
    juce::StringArray command { "xdotool", "mousemove", juce::String (at.x), juce::String (at.y), "click", "3",
                                "sleep", "0.5", "key", "--delay", "150" };
    command.addArray (keys);
    return runTool (command);
}

bool hasMappingOfSize (pid_t pid, unsigned long bytes)
{
    std::ifstream maps ("/proc/" + std::to_string (pid) + "/maps");
    std::string line;
    while (std::getline (maps, line))
    {
        // Inode 0 means that no file backs the mapping. Up to 1 MiB more than asked for is
        // accepted: for 64 MiB, mappings from 64 to 65 MiB match. The two skipped fields are the
        // offset and the device.
        unsigned long start = 0, end = 0, inode = 0;
        char perms[8] = {};
        if (std::sscanf (line.c_str(), "%lx-%lx %7s %*s %*s %lu", &start, &end, perms, &inode) == 4 && inode == 0
            && end - start >= bytes && end - start <= bytes + (1ul << 20))
            return true;
    }
    return false;
}

namespace
{
// The pid tells apart test programs that run at once, the counter the servers within one. The call
// also changes the environment, so clients started afterwards use this server by default.
std::string uniqueServerName()
{
    static int count = 0;
    const auto name = "quillon-test-" + std::to_string (getpid()) + "-" + std::to_string (++count);
    setenv ("JACK_NO_AUDIO_RESERVATION", "1", 1);
    setenv ("JACK_NO_START_SERVER", "1", 1); // a client never starts a server that would outlive the test
    setenv ("JACK_DEFAULT_SERVER", name.c_str(), 1);
    return name;
}

juce::File serverLog (const std::string& serverName)
{
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (serverName + ".log");
}

constexpr int startSeconds = 10, stopMs = 20000;
} // namespace

// Two servers that start at the same moment can race in JACK's shared registry and metadata
// store, and one of them then comes up unable to take a client ("CheckRes error" in its log).
JackServer::StartTurn::StartTurn()
{
    // The lock belongs to the open file, so without O_CLOEXEC the server forked meanwhile would
    // inherit it and hold it for its whole life. When the file cannot be opened, the start goes
    // ahead without a turn.
    fd = ::open ("/tmp/quillon-jack-start.lock", O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    while (fd >= 0 && ::flock (fd, LOCK_EX) != 0 && errno == EINTR)
    {
    }
}

void JackServer::StartTurn::end()
{
    if (fd >= 0)
        ::close (fd); // drops the lock
    // A second call then does nothing, instead of closing a number that may have been given to
    // another file.
    fd = -1;
}

// uniqueServerName has to run before the server is forked: it supplies the -n argument and the
// environment the child inherits.
JackServer::JackServer()
    : serverName (uniqueServerName()),
      // Synchronous mode: each cycle waits for every client to finish, so a client that a loaded
      // machine delays makes the cycle late instead of losing the cycle's audio (an xrun).
      server ({ "jackd", "-n", serverName, "--no-realtime", "--sync", "-d", "dummy", "-r", "48000", "-p", "256" },
              serverLog (serverName).getFullPathName().toStdString())
{
    if (server.pid() <= 0)
    {
        failure = "jackd could not be started";
        return;
    }
    // jack_wait ends once the server takes clients; a server that ends first is not waited for.
    Process ready ({ "jack_wait", "-s", serverName, "-w", "-t", std::to_string (startSeconds) });
    std::optional<int> waited;
    // Watches both processes and stores jack_wait's status on the way. The limit of 15 s lies 5 s
    // beyond jack_wait's own, so normally jack_wait gives up first, with a status other than 0.
    waitFor ([&] { return (waited = ready.waitForExit (0)) || server.waitForExit (0); }, (startSeconds + 5) * 1000);
    // The server is looked at once more, as it may have ended just after jack_wait succeeded.
    running = waited == 0 && ! server.waitForExit (0);
    // The turn covers the wait as well as the launch, and ends after a failed start too, so that
    // the next server is not held up.
    turn.end();
    if (running)
        return;

    if (const auto status = server.waitForExit (0))
        failure = "jackd ended at start-up with status " + juce::String (*status);
    else
        failure = "jackd took no client within " + juce::String (startSeconds)
            + " s (a server that hangs after its banner: JACK's registry holds 8 servers per machine, "
              "and servers that were killed keep their slots until /dev/shm/jack-shm-registry is removed)";
    failure << "; its log:\n"
            << log();
}

JackServer::~JackServer()
{
    // signal is false when the server did not start or was already reaped: nothing is left to
    // stop. Otherwise it gets 20 s.
    if (! server.signal (SIGTERM) || server.waitForExit (stopMs))
        return;
    // A kill would keep its slot in the registry for good: leave it for someone to look at.
    std::fprintf (stderr, "jackd %d (server %s) has not ended %d s after SIGTERM; left running\n", (int) server.pid(),
                  serverName.c_str(), stopMs / 1000);
    // The destructor of Process would otherwise go on to SIGKILL.
    server.abandon();
}

juce::String JackServer::log() const
{
    return serverLog (serverName).loadFileAsString();
}

namespace
{
// Logs are appended to and the display number is read from them, so two servers sharing one could
// make the second take the first one's number. The counter keeps them apart.
std::string xServerLog (int width, int height)
{
    static int count = 0;
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory)
        .getChildFile ("xvfb-" + juce::String (width) + "x" + juce::String (height) + "-" + juce::String (++count) + ".log")
        .getFullPathName()
        .toStdString();
}
} // namespace

// -displayfd 1: the server picks a free display number itself and writes it into its log, so
// several tests at once never race for one. -noreset: atoms outlive the server's last client.
XServer::XServer (int width, int height)
    : logFile (xServerLog (width, height)),
      server ({ "Xvfb", "-displayfd", "1", "-screen", "0", std::to_string (width) + "x" + std::to_string (height) + "x24",
                "-nolisten", "tcp", "-noreset" },
              logFile)
{
    // A line of digits alone is the display number, which sets it apart from the server's
    // messages: 99 gives ":99". If the server ends or 10 s pass first, display stays empty and
    // DISPLAY is left as it was.
    waitFor ([&] {
        for (const auto& line : juce::StringArray::fromLines (juce::File (logFile).loadFileAsString()))
            if (line.isNotEmpty() && line.containsOnly ("0123456789"))
                display = ":" + line.toStdString();
        return ! display.empty() || server.waitForExit (0);
    },
             10000);
    if (display.empty())
        return;
    if (const char* old = std::getenv ("DISPLAY"))
        savedDisplay = old;
    setenv ("DISPLAY", display.c_str(), 1);
}

XServer::~XServer()
{
    if (display.empty())
        return;
    // Puts back what the constructor found, so servers that overlap have to be destroyed in
    // reverse order of their creation.
    savedDisplay ? setenv ("DISPLAY", savedDisplay->c_str(), 1) : unsetenv ("DISPLAY");
}

// Connects to the server that DISPLAY names at this moment, so an XServer has to be constructed
// first. A failed connection leaves display null, which the other methods except the destructor do
// not check.
XConnection::XConnection() : display (XOpenDisplay (nullptr))
{
    if (display == nullptr)
        return;
    // The window goes away while it is being nudged; Xlib's default handler would end the test.
    XSetErrorHandler ([] (Display*, XErrorEvent*) { return 0; });
    // With False, XInternAtom creates the names that are missing. A window manager would normally
    // have made many of them, and a program that asks only for existing atoms would get None.
    for (const char* name : { "WM_PROTOCOLS", "WM_DELETE_WINDOW", "WM_TAKE_FOCUS", "WM_STATE", "WM_CHANGE_STATE",
                              "_NET_WM_PING", "_NET_WM_STATE", "_NET_WM_NAME", "_NET_WM_ICON", "_NET_WM_WINDOW_TYPE",
                              "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_FRAME_EXTENTS", "_MOTIF_WM_HINTS", "UTF8_STRING" })
        XInternAtom (display, name, False);
    XSync (display, False);
}

XConnection::~XConnection()
{
    if (display != nullptr)
        XCloseDisplay (display);
}

// Searches the direct children of the root, where top-level windows are unless a window manager
// puts them into frames. The process id, the title and being viewable must all match; 0 means
// there is no such window yet.
Window XConnection::windowOf (pid_t pid, const std::string& title) const
{
    const Atom pidAtom = XInternAtom (display, "_NET_WM_PID", False);
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    Window found = 0;
    if (XQueryTree (display, DefaultRootWindow (display), &root, &parent, &children, &count) == 0)
        return 0;
    for (unsigned int i = 0; i < count && found == 0; ++i)
    {
        Atom type = 0;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* value = nullptr;
        if (XGetWindowProperty (display, children[i], pidAtom, 0, 1, False, XA_CARDINAL, &type, &format,
                                &items, &after, &value)
                == Success
            && value != nullptr)
        {
            XWindowAttributes attributes;
            // Xlib hands out 32-bit properties as an array of longs, 8 bytes apiece on 64-bit
            // Linux, hence the cast to unsigned long.
            if (items == 1 && (pid_t) * reinterpret_cast<unsigned long*> (value) == pid
                && XGetWindowAttributes (display, children[i], &attributes) && attributes.map_state == IsViewable
                && titleOf (children[i]) == title)
                found = children[i];
            XFree (value);
        }
    }
    if (children != nullptr)
        XFree (children);
    return found;
}

// WM_NAME, which the framework stores as UTF-8 (XFetchName reads only Latin-1 names).
std::string XConnection::titleOf (Window window) const
{
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* value = nullptr;
    std::string title;
    // The length counts 32-bit units: 256 of them read up to 1024 bytes of the title.
    if (XGetWindowProperty (display, window, XA_WM_NAME, 0, 256, False, AnyPropertyType, &type, &format, &items,
                            &after, &value)
            == Success
        && value != nullptr)
    {
        // In format 8 an item is one byte, so items is the length of the text.
        if (format == 8)
            title.assign (reinterpret_cast<const char*> (value), items);
        XFree (value);
    }
    return title;
}

// The position in the attributes is relative to the parent, so the window's own origin is
// translated to root coordinates instead. A window that is gone gives an empty rectangle.
juce::Rectangle<int> XConnection::boundsOf (Window window) const
{
    XWindowAttributes attributes;
    Window child = 0;
    int x = 0, y = 0;
    if (! XGetWindowAttributes (display, window, &attributes)
        || ! XTranslateCoordinates (display, window, DefaultRootWindow (display), 0, 0, &x, &y, &child))
        return {};
    return { x, y, attributes.width, attributes.height };
}

// Sends the message a window manager sends for its close button, so the application can shut down
// in its own way rather than lose its window or connection.
void XConnection::requestClose (Window window) const
{
    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom (display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = (long) XInternAtom (display, "WM_DELETE_WINDOW", False);
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent (display, window, False, NoEventMask, &event);
    // No reply is awaited, so without the flush the event could stay in Xlib's buffer.
    XFlush (display);
}

// Changing a property makes the server send PropertyNotify to clients that selected it, which
// wakes their event loop. Writing the same value again still counts as a change.
void XConnection::nudge (Window window) const
{
    const long value = 1;
    XChangeProperty (display, window, XInternAtom (display, "QUILLON_TEST_NUDGE", False), XA_CARDINAL, 32,
                     PropModeReplace, reinterpret_cast<const unsigned char*> (&value), 1);
    XFlush (display);
}

juce::File wrapperSettingsFile()
{
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".config/Quillon.settings");
}

// Loads the file anew on each call, so a call made after the application has saved sees its
// values. PropertiesFile cannot be copied; the returned temporary is built directly in the caller.
juce::PropertiesFile wrapperSettings()
{
    juce::PropertiesFile::Options options;
    options.applicationName = "Quillon";
    options.filenameSuffix = ".settings";
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    return juce::PropertiesFile (wrapperSettingsFile(), options);
}

// Has to run before the application starts. The rate and buffer size are those the JACK server is
// started with, 48000 and 256. An empty state leaves any stored filterState as it is.
void seedWrapperSettings (bool inputMuted, const juce::MemoryBlock& state)
{
    auto settings = wrapperSettings();
    juce::XmlElement setup ("DEVICESETUP");
    setup.setAttribute ("deviceType", "JACK");
    setup.setAttribute ("audioOutputDeviceName", "system");
    setup.setAttribute ("audioInputDeviceName", "system");
    setup.setAttribute ("audioDeviceRate", 48000.0);
    setup.setAttribute ("audioDeviceBufferSize", 256);
    settings.setValue ("audioSetup", &setup);
    settings.setValue ("shouldMuteInput", inputMuted);
    if (state.getSize() > 0)
        settings.setValue ("filterState", state.toBase64Encoding());
    settings.saveIfNeeded();
}

juce::MemoryBlock savedPluginState()
{
    juce::MemoryBlock state;
    // A missing value, or one that does not decode, gives an empty block.
    if (! state.fromBase64Encoding (wrapperSettings().getValue ("filterState")))
        state.reset();
    return state;
}

// The application starts right here, so the servers must be up and the settings seeded by now.
Standalone::Standalone() : process ({ QUILLON_STANDALONE_APP }) {}

// Keeps the window for closeWindow; 0 means that none appeared in time.
Window Standalone::waitForWindow (const XConnection& x, int timeoutMs)
{
    waitFor ([&] { return (window = x.windowOf (pid())) != 0; }, timeoutMs);
    return window;
}

// No value means that no window appeared or that the application is still running. A round looks
// three times with 10 ms sleeps, so 1000 rounds take at least 30 s.
std::optional<int> Standalone::closeWindow (const XConnection& x)
{
    if (window == 0 && waitForWindow (x) == 0)
        return std::nullopt;
    x.requestClose (window);
    std::optional<int> exitCode;
    // Nudged often, so that the time to quit is measured to a few milliseconds.
    for (int i = 0; i < 1000 && ! (exitCode = process.waitForExit (20)); ++i)
        x.nudge (window);
    return exitCode;
}
} // namespace quillon::test

namespace quillon::test
{
// Records the ends the header claims without requiring them to fit the file, so a caller can
// compare riffEnd and dataEnd with fileBytes. parsed stays false unless a data chunk follows a
// format chunk with a block size above 0.
WavHeaderCheck checkWavHeader (const juce::File& file)
{
    WavHeaderCheck check;
    juce::MemoryBlock bytes;
    if (! file.loadFileAsData (bytes) || bytes.getSize() < 12)
        return check;
    const auto* p = static_cast<const juce::uint8*> (bytes.getData());
    const auto size = (juce::int64) bytes.getSize();
    // Widened to 64 bits, so adding an offset to a size near 4 GiB does not wrap.
    auto u32 = [p] (juce::int64 at) { return (juce::int64) juce::ByteOrder::littleEndianInt (p + at); };
    if (std::memcmp (p, "RIFF", 4) != 0 || std::memcmp (p + 8, "WAVE", 4) != 0)
        return check;
    check.fileBytes = size;
    // The RIFF size leaves out the 8 bytes of its own header: a 44-byte file holds 36.
    check.riffEnd = 8 + u32 (4);
    for (juce::int64 at = 12; at + 8 <= size;)
    {
        const auto chunkSize = u32 (at + 4);
        // The block size is 2 bytes at offset 12 of the body, behind the format tag, channel
        // count, sample rate and byte rate (2 + 2 + 4 + 4), so 14 bytes must be there.
        if (std::memcmp (p + at, "fmt ", 4) == 0 && at + 8 + 14 <= size)
            check.blockAlign = (int) juce::ByteOrder::littleEndianShort (p + at + 8 + 12);
        if (std::memcmp (p + at, "data", 4) == 0)
        {
            check.dataStart = at + 8;
            check.dataEnd = at + 8 + chunkSize;
            check.parsed = check.blockAlign > 0;
            break;
        }
        // Moves on by at least 8 bytes even for an empty chunk, so the walk ends.
        at += 8 + chunkSize + (chunkSize & 1);
    }
    return check;
}
} // namespace quillon::test
