#pragma once

#include "support/LoopbackListener.h"

#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace quillon::test
{
// An HTTP proxy on 127.0.0.1 that never lets a request through, in the ways a captive portal, a
// firewall or a broken proxy stalls one. Plain POSIX, for test programs of either framework build.
class StallingProxy
{
public:
    enum class Stall
    {
        neverAccepts,     // its backlog is full: a connection stays unanswered in the TCP handshake
        neverAnswers,     // accepts and reads, never writes
        tunnelsThenStalls, // answers CONNECT with 200, then never answers the TLS handshake
        trickles,         // answers a byte every 50 ms, a header that never ends
    };

    explicit StallingProxy (Stall stall);
    ~StallingProxy();

    // "http://127.0.0.1:<port>", for all_proxy and https_proxy.
    std::string address() const;
    // The first lines of the requests received so far ("CONNECT host:443 HTTP/1.1").
    std::vector<std::string> requestLines() const;

    static const char* nameOf (Stall stall);

    StallingProxy (const StallingProxy&) = delete;
    StallingProxy& operator= (const StallingProxy&) = delete;

private:
    struct Client
    {
        int fd;
        std::string head;
        bool answered = false; // its request head was read
        size_t sent = 0; // bytes of the trickled reply
        bool gone = false; // the client closed
    };
    void run();
    void serve (Client& client);

    const Stall stall;
    LoopbackListener listener;
    std::vector<int> backlogFillers; // our own connections that fill the backlog of neverAccepts
    std::vector<Client> clients;
    std::thread thread;
    mutable std::mutex lock;
    std::vector<std::string> requests;
};
} // namespace quillon::test
