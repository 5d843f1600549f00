/*
 * Starts child processes with fork and exec, and builds a JACK dummy server on top of them.
 * waitForExit is the only place that records an exit status, and the destructor relies on that
 * record to decide whether a child still needs a signal. The server is one long-lived Process, and
 * a second, short-lived one reports through its exit code whether it takes clients.
 */
#include "support/Subprocess.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace quillon::test
{
Process::Process (const std::vector<std::string>& args, bool keepStdinOpen)
{
    std::vector<char*> argv;
    for (const auto& a : args)
        argv.push_back (const_cast<char*> (a.c_str()));
    argv.push_back (nullptr);

    // O_CLOEXEC closes both ends in the child at exec, while the dup2 copy on its standard input
    // stays open. Without it the child would hold a write end of its own pipe and never see the
    // end of its input.
    int pipeEnds[2] = { -1, -1 };
    if (keepStdinOpen && pipe2 (pipeEnds, O_CLOEXEC) != 0)
        return;

    id = fork();
    if (id == 0)
    {
        prctl (PR_SET_PDEATHSIG, SIGTERM);
        const int devNull = open ("/dev/null", O_RDWR);
        dup2 (keepStdinOpen ? pipeEnds[0] : devNull, STDIN_FILENO);
        dup2 (devNull, STDOUT_FILENO);
        dup2 (devNull, STDERR_FILENO);
        execvp (argv[0], argv.data());
        // Reached only when execvp fails; _exit leaves the parent's copied stdio buffers unflushed
        // and its exit handlers unrun.
        _exit (127);
    }
    if (keepStdinOpen)
    {
        close (pipeEnds[0]);
        stdinPipe = pipeEnds[1];
    }
}

Process::~Process()
{
    if (id > 0 && ! exitStatus)
    {
        kill (id, SIGTERM);
        if (! waitForExit (5000))
        {
            kill (id, SIGKILL);
            waitpid (id, nullptr, 0);
        }
    }
    if (stdinPipe >= 0)
        close (stdinPipe);
}

std::optional<int> Process::waitForExit (int timeoutMs)
{
    // The loop checks before it sleeps, so a timeout of 0 still polls once. A stored status ends
    // it at once, as a reaped child cannot be waited for again.
    for (int waited = 0; id > 0 && ! exitStatus && waited <= timeoutMs; waited += 10)
    {
        int status = 0;
        // A child ended by SIGTERM (15) gives 128 + 15 = 143.
        if (waitpid (id, &status, WNOHANG) == id)
            exitStatus = WIFEXITED (status) ? WEXITSTATUS (status) : 128 + WTERMSIG (status);
        else
            usleep (10000);
    }
    return exitStatus;
}

bool waitUntil (const std::function<bool()>& done, int timeoutMs)
{
    for (int waited = 0; waited <= timeoutMs; waited += 20)
    {
        if (done())
            return true;
        usleep (20000);
    }
    return false;
}

bool hasMappingOfSize (pid_t pid, unsigned long bytes)
{
    std::ifstream maps ("/proc/" + std::to_string (pid) + "/maps");
    std::string line;
    while (std::getline (maps, line))
    {
        unsigned long start = 0, end = 0, inode = 0;
        char perms[8] = {};
        if (std::sscanf (line.c_str(), "%lx-%lx %7s %*s %*s %lu", &start, &end, perms, &inode) == 4 && inode == 0
            && end - start >= bytes && end - start <= bytes + (1ul << 20))
            return true;
    }
    return false;
}

JackDummyServer::JackDummyServer (const std::string& purpose)
    : serverName ("quillon-" + purpose + "-" + std::to_string (getpid()))
{
    // Set before either process is forked, so that both inherit it.
    setenv ("JACK_NO_AUDIO_RESERVATION", "1", 1);
    setenv ("JACK_DEFAULT_SERVER", serverName.c_str(), 1);
    server.emplace (std::vector<std::string> { "jackd", "-n", serverName, "--no-realtime", "-d", "dummy", "-r",
                                               "48000", "-p", "256" });
    running = server->pid() > 0
           && Process ({ "jack_wait", "-s", serverName, "-w", "-t", "10" }).waitForExit (15000) == 0;
}
} // namespace quillon::test
