#include "platform/DesktopLauncher.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <string>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace quillon::platform
{
namespace
{
    // The desktop's opener, found through the absolute entries of PATH only: a relative entry
    // would make the program depend on the host's working folder.
std::string findOpener()
{
    auto searchPath = juce::SystemStats::getEnvironmentVariable ("PATH", {});
    if (searchPath.isEmpty())
        searchPath = "/usr/local/bin:/usr/bin:/bin";

    for (const auto& entry : juce::StringArray::fromTokens (searchPath, ":", {}))
    {
        if (! juce::File::isAbsolutePath (entry))
            continue;
        const auto candidate = juce::File (entry).getChildFile ("xdg-open").getFullPathName().toStdString();
        if (access (candidate.c_str(), X_OK) == 0 && juce::File (candidate).existsAsFile())
            return candidate;
    }
    return {};
}

    // Runs in the forked copy of a process that may have many threads: only async-signal-safe
    // calls from here on, on memory prepared before the fork.
[[noreturn]] void execOpener (const char* const* argv, int highestDescriptor)
{
    setsid(); // its own session: no signal for the host's terminal or process group reaches it

    sigset_t none;
    sigemptyset (&none);
    sigprocmask (SIG_SETMASK, &none, nullptr);
    signal (SIGPIPE, SIG_DFL);

        // Nothing of the host's: no terminal input, no output into its log, none of its files.
    const int devNull = open ("/dev/null", O_RDWR);
    if (devNull >= 0)
    {
        dup2 (devNull, STDIN_FILENO);
        dup2 (devNull, STDOUT_FILENO);
        dup2 (devNull, STDERR_FILENO);
    }
#ifdef SYS_close_range
    if (syscall (SYS_close_range, 3u, ~0u, 0u) != 0)
#endif
        for (int fd = 3; fd <= highestDescriptor; ++fd)
            close (fd);

    execve (argv[0], const_cast<char* const*> (argv), environ);
    _exit (127);
}
} // namespace

bool openInDesktop (const juce::String& fileOrUrl)
{
    if (fileOrUrl.isEmpty())
        return false;

    const auto opener = findOpener();
    if (opener.empty())
        return false;

    // The text is the opener's one argument; no shell ever sees it.
    const std::string target = fileOrUrl.toStdString();
    const char* const argv[] = { opener.c_str(), target.c_str(), nullptr };
    const long openMax = sysconf (_SC_OPEN_MAX);
    const int highestDescriptor = openMax > 0 && openMax < 65536 ? (int) openMax - 1 : 65535;

    // Forked twice: the child starts the opener and ends at once, so this waits only for that
    // and reaps it, and the opener, whose parent has gone, is reaped by the system: no zombie
    // stays behind and nothing waits for the browser or file manager.
    const pid_t child = fork();
    if (child < 0)
        return false;
    if (child == 0)
    {
        const pid_t opened = fork();
        if (opened == 0)
            execOpener (argv, highestDescriptor);
        _exit (opened > 0 ? 0 : 1);
    }

    int status = 0;
    while (waitpid (child, &status, 0) < 0)
    {
        // A host that ignores SIGCHLD, or reaps every child itself, leaves nothing to wait for.
        if (errno != EINTR)
            return errno == ECHILD;
    }
    return WIFEXITED (status) && WEXITSTATUS (status) == 0;
}
} // namespace quillon::platform
