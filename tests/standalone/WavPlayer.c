/* A JACK client that plays a stereo 32-bit float WAV file sample for sample on two output ports:
 *   wav-player <file.wav> <log-file>
 * It starts with the first frame of the file in the first cycle in which both its ports are
 * connected, plays silence after the last frame, and writes to the log, every 20 ms, the number
 * of frames of the file it has played so far ("played N"). Runs until SIGTERM or SIGINT. */
#include <jack/jack.h>

#include <signal.h>
#include <stdatomic.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

static jack_port_t* out[2];
static float* frames; /* interleaved */
static uint64_t numFrames;
static _Atomic uint64_t played;
static int started; /* process thread only */
static volatile sig_atomic_t running = 1;

static int process (jack_nframes_t n, void* arg)
{
    float* left = (float*) jack_port_get_buffer (out[0], n);
    float* right = (float*) jack_port_get_buffer (out[1], n);
    (void) arg;
    if (! started && jack_port_connected (out[0]) > 0 && jack_port_connected (out[1]) > 0)
        started = 1;
    for (jack_nframes_t k = 0; k < n; ++k)
    {
        const uint64_t f = played;
        const int playing = started && f < numFrames;
        left[k] = playing ? frames[2 * f] : 0.0f;
        right[k] = playing ? frames[2 * f + 1] : 0.0f;
        if (playing)
            played = f + 1;
    }
    return 0;
}

static uint32_t le32 (const unsigned char* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | ((uint32_t) p[3] << 24); }
static uint16_t le16 (const unsigned char* p) { return (uint16_t) (p[0] | (p[1] << 8)); }

/* Only what the test writes: 2 channels of 32-bit IEEE float, plain or extensible header. */
static int load (const char* path)
{
    FILE* f = fopen (path, "rb");
    unsigned char header[12], chunk[8];
    int channels = 0, bits = 0;
    if (f == NULL || fread (header, 1, 12, f) != 12 || memcmp (header, "RIFF", 4) || memcmp (header + 8, "WAVE", 4))
        return 0;
    while (fread (chunk, 1, 8, f) == 8)
    {
        const uint32_t size = le32 (chunk + 4);
        if (memcmp (chunk, "fmt ", 4) == 0)
        {
            unsigned char fmt[40] = { 0 };
            if (size > sizeof fmt || fread (fmt, 1, size, f) != size)
                return 0;
            channels = le16 (fmt + 2);
            bits = le16 (fmt + 14);
        }
        else if (memcmp (chunk, "data", 4) == 0)
        {
            if (channels != 2 || bits != 32)
                return 0;
            numFrames = size / 8;
            frames = malloc (size);
            return frames != NULL && fread (frames, 1, size, f) == size;
        }
        else
            fseek (f, size + (size & 1), SEEK_CUR);
    }
    return 0;
}

static void stop (int sig)
{
    (void) sig;
    running = 0;
}

int main (int argc, char** argv)
{
    if (argc != 3 || ! load (argv[1]))
        return 2;
    FILE* log = fopen (argv[2], "w");
    jack_client_t* client = jack_client_open ("QuillonWavPlayer", JackNoStartServer, NULL);
    if (log == NULL || client == NULL)
        return 1;
    out[0] = jack_port_register (client, "out_1", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
    out[1] = jack_port_register (client, "out_2", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
    jack_set_process_callback (client, process, NULL);
    if (out[0] == NULL || out[1] == NULL || jack_activate (client) != 0)
        return 1;
    signal (SIGTERM, stop);
    signal (SIGINT, stop);
    while (running)
    {
        fprintf (log, "played %llu\n", (unsigned long long) played);
        fflush (log);
        usleep (20000);
    }
    jack_client_close (client);
    return 0;
}
