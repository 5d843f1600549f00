#pragma once

namespace quillon::test
{
// A test server's socket, listening on 127.0.0.1 at a free port, and the pipe that tells the
// server's thread to stop. Plain POSIX. Aborts when either cannot be made: a test server that
// cannot listen makes every result meaningless.
class LoopbackListener
{
public:
    explicit LoopbackListener (int backlog = 16);
    ~LoopbackListener();

    int fd() const { return listener; }
    int port() const { return listenPort; }
    // Readable once stop() was called: poll it beside the socket.
    int stopSignal() const { return wakeRead; }
    void stop() const;
    // A non-blocking connection to this socket, opened without waiting for it.
    int connectToIt() const;

    // Aborts unless ok.
    static void check (bool ok);

    LoopbackListener (const LoopbackListener&) = delete;
    LoopbackListener& operator= (const LoopbackListener&) = delete;

private:
    int listener = -1, wakeRead = -1, wakeWrite = -1, listenPort = 0;
};
} // namespace quillon::test
