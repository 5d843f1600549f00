/*
 * Opens a TCP listener on the loopback address at a port the kernel picks, with a pipe beside it
 * that carries the stop signal. The constructor sets up both, and the port it reads back is the
 * one connectToIt() uses.
 */
#include "support/LoopbackListener.h"

#include <arpa/inet.h>
#include <cstdlib>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace quillon::test
{
namespace
{
sockaddr_in loopback (int port)
{
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
    address.sin_port = htons ((uint16_t) port);
    return address;
}
} // namespace

void LoopbackListener::check (bool ok)
{
    // Ends the whole test process, so later code can rely on valid descriptors.
    if (! ok)
        std::abort();
}

LoopbackListener::LoopbackListener (int backlog)
{
    listener = socket (AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    check (listener >= 0);
    // Port 0 lets the kernel choose a free one; getsockname() below learns which.
    auto address = loopback (0);
    check (bind (listener, reinterpret_cast<sockaddr*> (&address), sizeof (address)) == 0);
    check (listen (listener, backlog) == 0);
    socklen_t length = sizeof (address);
    check (getsockname (listener, reinterpret_cast<sockaddr*> (&address), &length) == 0);
    listenPort = ntohs (address.sin_port);

    int pipeEnds[2];
    check (pipe2 (pipeEnds, O_CLOEXEC) == 0);
    wakeRead = pipeEnds[0];
    wakeWrite = pipeEnds[1];
}

LoopbackListener::~LoopbackListener()
{
    close (listener);
    close (wakeRead);
    close (wakeWrite);
}

void LoopbackListener::stop() const
{
    const char stop = 1;
    check (write (wakeWrite, &stop, 1) == 1);
}

int LoopbackListener::connectToIt() const
{
    const int fd = socket (AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    check (fd >= 0);
    const auto address = loopback (listenPort);
    // The socket is non-blocking, so the connection may still be in progress on return. The caller
    // owns the descriptor.
    connect (fd, reinterpret_cast<const sockaddr*> (&address), sizeof (address));
    return fd;
}
} // namespace quillon::test
