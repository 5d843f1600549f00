#pragma once

#include <atomic>
#include <string>

struct _jack_client;
struct _jack_port;

namespace quillon::test
{
// A JACK client of the test on the default server: it plays a different tone on each of its two
// outputs and measures what reaches its two inputs.
class JackFeed
{
public:
    JackFeed();
    ~JackFeed();

    bool isOpen() const { return client != nullptr; }

    // Its outputs to the given inputs, and the given outputs to its inputs; false while the other
    // client is not active yet (JACK connects only active clients' ports). Connections already
    // made count as made.
    bool feed (const std::string& leftIn, const std::string& rightIn);
    bool listenTo (const std::string& leftOut, const std::string& rightOut);

    float heardPeak() const { return peak.load(); }
    long long framesHeard() const { return heard.load(); }

private:
    static int process (unsigned int numFrames, void* self);

    _jack_client* client = nullptr;
    _jack_port* outputs[2] {};
    _jack_port* inputs[2] {};
    long long played = 0;
    std::atomic<float> peak { 0.0f };
    std::atomic<long long> heard { 0 };
};
} // namespace quillon::test
