#pragma once

#include <functional>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace quillon::test
{
// A child process started from an argument list (never through a shell), with its output
// discarded. One still running at the end gets SIGTERM, so that a JACK server leaves the system's
// table of servers (a killed one keeps its slot there); it also gets SIGTERM when the test process
// dies first. With keepStdinOpen the child reads from a pipe that stays open until then, for
// programs that quit at the end of their input.
class Process
{
public:
    explicit Process (const std::vector<std::string>& args, bool keepStdinOpen = false);
    ~Process();

    Process (const Process&) = delete;
    Process& operator= (const Process&) = delete;

    pid_t pid() const { return id; }

    // The exit code (128 + the signal for a killed process) once the process has ended, if it
    // ends within timeoutMs.
    std::optional<int> waitForExit (int timeoutMs);

private:
    pid_t id = -1;
    int stdinPipe = -1;
    std::optional<int> exitStatus;
};

// Polls every 20 ms until `done` holds or the time is up; returns whether it held.
bool waitUntil (const std::function<bool()>& done, int timeoutMs);

// Whether the process has an anonymous memory mapping of between `bytes` and 1 MB more: how a
// test sees, from outside, a capture loop of a given length in a host's process.
bool hasMappingOfSize (pid_t pid, unsigned long bytes);

// A JACK dummy server of the test's own at 48 kHz with 256-frame periods, under a name no other
// run uses; it makes itself the default server of this process and of its children.
class JackDummyServer
{
public:
    explicit JackDummyServer (const std::string& purpose);
    bool isRunning() const { return running; }
    const std::string& name() const { return serverName; }

private:
    std::string serverName;
    std::optional<Process> server;
    bool running = false;
};
} // namespace quillon::test
