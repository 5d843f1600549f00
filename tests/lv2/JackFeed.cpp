/*
 * Runs a small JACK client whose callback generates two tones and tracks the loudest input sample.
 * The constructor registers the ports and activates the client; the test thread then connects them
 * by name, while JACK calls process on its own thread. The peak and the frame count cross between
 * the threads as atomics, and the tone position belongs to process alone. Check isOpen() before
 * connecting, as the connecting methods use the client unchecked.
 */
#include "lv2/JackFeed.h"

#include <jack/jack.h>

#include <cerrno>
#include <cmath>

namespace quillon::test
{
JackFeed::JackFeed()
{
    client = jack_client_open ("QuillonTestFeed", JackNoStartServer, nullptr);
    if (client == nullptr)
        return;
    const char* names[2][2] = { { "out_left", "out_right" }, { "in_left", "in_right" } };
    for (int ch = 0; ch < 2; ++ch)
    {
        outputs[ch] = jack_port_register (client, names[0][ch], JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
        inputs[ch] = jack_port_register (client, names[1][ch], JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
    }
    // Set before activation, as JACK does not accept a process callback on an active client.
    jack_set_process_callback (client, process, this);
    if (jack_activate (client) != 0)
    {
        jack_client_close (client);
        // Keeps the destructor from closing the client a second time and makes isOpen() false.
        client = nullptr;
    }
}

JackFeed::~JackFeed()
{
    if (client != nullptr)
        jack_client_close (client);
}

namespace
{
bool connect (jack_client_t* client, const char* from, const char* to)
{
    const int result = jack_connect (client, from, to);
    // EEXIST lets a caller retry the whole set of connections until the last one succeeds.
    return result == 0 || result == EEXIST;
}
} // namespace

bool JackFeed::feed (const std::string& leftIn, const std::string& rightIn)
{
    return connect (client, jack_port_name (outputs[0]), leftIn.c_str())
        && connect (client, jack_port_name (outputs[1]), rightIn.c_str());
}

bool JackFeed::listenTo (const std::string& leftOut, const std::string& rightOut)
{
    return connect (client, leftOut.c_str(), jack_port_name (inputs[0]))
        && connect (client, rightOut.c_str(), jack_port_name (inputs[1]));
}

int JackFeed::process (unsigned int numFrames, void* self)
{
    auto& feed = *static_cast<JackFeed*> (self);
    const double rate = (double) jack_get_sample_rate (feed.client);
    auto* left = static_cast<float*> (jack_port_get_buffer (feed.outputs[0], numFrames));
    auto* right = static_cast<float*> (jack_port_get_buffer (feed.outputs[1], numFrames));
    // The position carries over between calls, so the tones have no jump at block edges: after a
    // first block of 256 frames, the next starts at t = 256 / rate.
    for (unsigned int k = 0; k < numFrames; ++k, ++feed.played)
    {
        const double t = (double) feed.played / rate;
        left[k] = (float) (0.5 * std::sin (2.0 * M_PI * 440.0 * t));
        right[k] = (float) (0.25 * std::sin (2.0 * M_PI * 660.0 * t));
    }
    float peak = feed.peak.load();
    for (auto* port : feed.inputs)
    {
        const auto* in = static_cast<const float*> (jack_port_get_buffer (port, numFrames));
        for (unsigned int k = 0; k < numFrames; ++k)
            peak = std::fmax (peak, std::fabs (in[k]));
    }
    // Stored before the count, so a reader that sees the new count and then reads the peak has
    // these frames included.
    feed.peak.store (peak);
    feed.heard.fetch_add (numFrames);
    return 0;
}
} // namespace quillon::test
