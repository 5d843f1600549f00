/*
 * Takes connections on loopback and holds them up at a chosen stage. One thread polls the stop
 * signal, the listening socket and the clients, and it alone touches the client list while it
 * runs; the request lines are shared with callers under the mutex. The kind that never accepts
 * runs no thread: the constructor's own connections occupy the kernel's queue instead.
 */
#include "support/StallingProxy.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace quillon::test
{
namespace
{
constexpr int trickleMs = 50;
} // namespace

// A backlog of 0 holds one connection; once it and a second one are queued, the kernel drops
// further handshakes and a client's connect waits.
StallingProxy::StallingProxy (Stall kind) : stall (kind), listener (stall == Stall::neverAccepts ? 0 : 16)
{
    if (stall == Stall::neverAccepts)
    {
        for (int i = 0; i < 2; ++i)
            backlogFillers.push_back (listener.connectToIt());
        usleep (50000); // the handshakes complete on loopback at once
        return;
    }
    thread = std::thread ([this] { run(); });
}

StallingProxy::~StallingProxy()
{
    // After the join the client list has no other user, so its sockets can be closed.
    if (thread.joinable())
    {
        listener.stop();
        thread.join();
    }
    for (const auto& client : clients)
        close (client.fd);
    for (const int filler : backlogFillers)
        close (filler);
}

std::string StallingProxy::address() const
{
    return "http://127.0.0.1:" + std::to_string (listener.port());
}

std::vector<std::string> StallingProxy::requestLines() const
{
    const std::lock_guard<std::mutex> sl (lock);
    return requests;
}

const char* StallingProxy::nameOf (Stall stall)
{
    switch (stall)
    {
        case Stall::neverAccepts:
            return "connecting";
        case Stall::neverAnswers:
            return "never answered";
        case Stall::tunnelsThenStalls:
            return "TLS handshake through the tunnel";
        case Stall::trickles:
            return "trickled reply";
    }
    return "";
}

void StallingProxy::run()
{
    for (;;)
    {
        std::vector<pollfd> fds { { listener.stopSignal(), POLLIN, 0 }, { listener.fd(), POLLIN, 0 } };
        // A closed connection stays readable at end of file; still asking for POLLIN would wake
        // the loop again and again.
        for (const auto& client : clients)
            fds.push_back ({ client.fd, (short) (client.gone ? 0 : POLLIN), 0 });
        // The time-out gives trickling its turns; the other kinds sleep until there is an event.
        poll (fds.data(), (nfds_t) fds.size(), stall == Stall::trickles ? trickleMs : -1);
        if ((fds[0].revents & POLLIN) != 0)
            return;
        if ((fds[1].revents & POLLIN) != 0)
        {
            const int fd = accept4 (listener.fd(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
            if (fd >= 0)
                clients.push_back ({ fd, {} });
        }
        // Clients without new input get a turn too, since trickling writes unprompted. The sockets
        // do not block, so an idle one costs a single recv.
        for (auto& client : clients)
            serve (client);
    }
}

void StallingProxy::serve (Client& client)
{
    if (client.gone)
        return;
    char buffer[4096];
    ssize_t n;
    // Ends with 0 when the client has closed and with -1 when nothing more is waiting. Bytes that
    // follow an answered head, such as a TLS hello, are read and dropped.
    while ((n = recv (client.fd, buffer, sizeof (buffer), 0)) > 0)
        if (! client.answered)
            client.head.append (buffer, (size_t) n);
    if (n == 0)
    {
        client.gone = true;
        return;
    }
    // A head can arrive in pieces; it counts as a request once its blank line is in.
    const auto end = client.head.find ("\r\n\r\n");
    if (end == std::string::npos)
        return;

    if (! client.answered)
    {
        client.answered = true;
        {
            const std::lock_guard<std::mutex> sl (lock);
            requests.push_back (client.head.substr (0, client.head.find ("\r\n")));
        }
        if (stall == Stall::tunnelsThenStalls)
        {
            const std::string established = "HTTP/1.1 200 Connection established\r\n\r\n";
            send (client.fd, established.data(), established.size(), MSG_NOSIGNAL);
        }
    }
    else if (stall == Stall::trickles)
    {
        // "HTTP/1.1 200 OK\r\nX: aaaa...", one byte a turn.
        static const std::string start = "HTTP/1.1 200 OK\r\nX-Pad: ";
        const char next = client.sent < start.size() ? start[client.sent] : 'a';
        // Counts only a byte that was taken, so a full send buffer delays the reply without a gap.
        // MSG_NOSIGNAL avoids a SIGPIPE when the client has gone.
        if (send (client.fd, &next, 1, MSG_NOSIGNAL) == 1)
            ++client.sent;
    }
}
} // namespace quillon::test
