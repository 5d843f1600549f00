#pragma once

#include "support/LoopbackListener.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace quillon::test
{
// An HTTP server on 127.0.0.1 (a free port) that answers every request with one response that
// the test sets, or accepts connections and never answers them.
class LocalHttpServer
{
public:
    LocalHttpServer();
    ~LocalHttpServer();

    // Every request from now on gets this body, with a Content-Length header unless told not to
    // (the body then ends where the server closes the connection).
    void serve (std::string body, std::string status = "200 OK", bool sendLength = true);
    // Connections are accepted and their requests read, but never answered.
    void neverAnswer();

    // "http://127.0.0.1:<port>"
    juce::URL root() const;
    // The request lines received so far ("GET /path HTTP/1.1").
    std::vector<std::string> requestLines() const;
    int requestCount() const;

private:
    void run();
    void handle (int connection);

    LoopbackListener listener;

    mutable std::mutex lock;
    std::string body, status = "200 OK";
    bool sendLength = true, silent = false;
    std::vector<std::string> requests;
    std::vector<int> heldOpen; // silent connections, closed when the server goes
    std::thread thread;        // last: it runs on everything above
};
} // namespace quillon::test
