/*
 * Handles one connection at a time on its own thread: run waits for a client or the stop signal,
 * and handle reads the request head, logs its first line and then either sends the current
 * response or keeps the socket open unanswered. The test's thread and the server's share the
 * response settings and the log under one lock, so a test can change the answer while the server
 * runs.
 */
#include "LocalHttpServer.h"

#include <arpa/inet.h>
#include <cstdlib>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace quillon::test
{
namespace
{
// Reads the request head (up to the empty line); false when the peer went away first.
bool readRequestHead (int connection, std::string& head)
{
    char buffer[4096];
    // A head may arrive in pieces, so the search covers all the text so far and finds an empty
    // line split between two reads.
    while (head.find ("\r\n\r\n") == std::string::npos)
    {
        pollfd p { connection, POLLIN, 0 };
        // A client that sends nothing for ten seconds counts as gone, so it cannot hold the only
        // server thread forever.
        if (poll (&p, 1, 10000) <= 0)
            return false;
        const auto n = recv (connection, buffer, sizeof (buffer), 0);
        if (n <= 0)
            return false;
        head.append (buffer, (size_t) n);
    }
    return true;
}

void sendAll (int connection, const std::string& data)
{
    for (size_t sent = 0; sent < data.size();)
    {
        // MSG_NOSIGNAL turns a write to a closed connection into an error return; otherwise
        // SIGPIPE would end the test process. A call may take only part of the data, hence the
        // loop.
        const auto n = send (connection, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return; // the client stopped reading and closed
        sent += (size_t) n;
    }
}
} // namespace

LocalHttpServer::LocalHttpServer() : thread ([this] { run(); }) {}

LocalHttpServer::~LocalHttpServer()
{
    // The thread has to end before heldOpen is walked, because handle adds to that list.
    listener.stop();
    thread.join();
    for (const int c : heldOpen)
        close (c);
}

void LocalHttpServer::serve (std::string newBody, std::string newStatus, bool withLength)
{
    const std::lock_guard<std::mutex> sl (lock);
    body = std::move (newBody);
    status = std::move (newStatus);
    sendLength = withLength;
    // This ends an earlier neverAnswer for new requests; connections already held stay unanswered.
    silent = false;
}

void LocalHttpServer::neverAnswer()
{
    const std::lock_guard<std::mutex> sl (lock);
    silent = true;
}

juce::URL LocalHttpServer::root() const
{
    return juce::URL ("http://127.0.0.1:" + juce::String (listener.port()));
}

std::vector<std::string> LocalHttpServer::requestLines() const
{
    const std::lock_guard<std::mutex> sl (lock);
    return requests;
}

int LocalHttpServer::requestCount() const
{
    return (int) requestLines().size();
}

void LocalHttpServer::run()
{
    for (;;)
    {
        pollfd fds[2] = { { listener.fd(), POLLIN, 0 }, { listener.stopSignal(), POLLIN, 0 } };
        if (poll (fds, 2, -1) < 0)
            continue;
        // Stopping is checked first, so a client still waiting at that moment is not accepted.
        if ((fds[1].revents & POLLIN) != 0)
            return;
        if ((fds[0].revents & POLLIN) != 0)
        {
            const int connection = accept4 (listener.fd(), nullptr, nullptr, SOCK_CLOEXEC);
            if (connection >= 0)
                handle (connection);
        }
    }
}

void LocalHttpServer::handle (int connection)
{
    std::string head;
    const bool complete = readRequestHead (connection, head);

    std::string response;
    {
        // The response is put together under the lock, so status, body and length come from the
        // same serve call. It is sent after the lock is released, so a slow client does not block
        // the test.
        const std::lock_guard<std::mutex> sl (lock);
        // Logged before the answer goes out, so a client that has its response is already counted.
        if (complete)
            requests.push_back (head.substr (0, head.find ("\r\n")));
        if (silent)
        {
            // Returns without closing: the destructor closes this socket.
            heldOpen.push_back (connection);
            return;
        }
        response = "HTTP/1.1 " + status + "\r\nContent-Type: application/json\r\nConnection: close\r\n";
        if (sendLength)
            response += "Content-Length: " + std::to_string (body.size()) + "\r\n";
        response += "\r\n" + body;
    }
    if (complete)
        sendAll (connection, response);
    close (connection);
}
} // namespace quillon::test
