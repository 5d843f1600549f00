/* A JACK client that plays a short, looping drum-and-bass pattern on two output ports, so that
 * screenshots of the standalone show real, varied audio. Runs until killed. */
#include <jack/jack.h>

#include <math.h>
#include <signal.h>
#include <stdint.h>
#include <stdio.h>
#include <unistd.h>

/* The ports and the rate are set in main before the client is activated; after that only the
   process callback reads them. */
static jack_port_t* out[2];
static double rate = 48000.0;
/* Runs on across callbacks, so the waveforms continue without a jump at block edges. */
static uint64_t frame = 0;
/* Must not be zero: the shifts and XORs in noise would then return zero for ever. */
static uint32_t noiseState = 22222u;
static volatile sig_atomic_t running = 1;

static float noise (void)
{
    noiseState ^= noiseState << 13;
    noiseState ^= noiseState >> 17;
    noiseState ^= noiseState << 5;
    /* Dividing by 2^31 gives 0 to 2, so the result lies between -1 and 1. */
    return (float) noiseState / 2147483648.0f - 1.0f;
}

/* 120 bpm; 16 beats of groove, then 8 beats of a quiet pad, repeated. */
static void render (float* left, float* right, jack_nframes_t n)
{
    static const double bassNotes[4] = { 55.0, 65.41, 49.0, 73.42 };
    for (jack_nframes_t k = 0; k < n; ++k, ++frame)
    {
        const double t = (double) frame / rate;
        const double beat = t * 2.0;
        const int beatIndex = (int) beat;
        /* At 48000 Hz, frame 60000 is 1.25 s and beat 2.5, so beatIndex is 2 and inBeat 0.25. */
        const double inBeat = (beat - beatIndex) * 0.5; /* seconds since the beat */
        const int section = beatIndex % 24;
        const double bar = floor (beat / 4.0);
        double l = 0.0, r = 0.0;

        if (section < 16)
        {
            /* The sine's argument is the integral of a falling pitch, 50 + 60 * exp(-30 * inBeat),
               so the sweep from 110 Hz towards 50 Hz has no phase jumps. */
            const double kick = sin (2.0 * M_PI * (50.0 * inBeat + 60.0 * (1.0 - exp (-30.0 * inBeat)) / 30.0))
                * exp (-7.0 * inBeat) * 0.85;
            /* Zero at 0.25 s into the beat, so the hat strikes halfway between kicks. */
            const double offBeat = fmod (inBeat + 0.25, 0.5);
            const double hat = noise() * exp (-45.0 * offBeat) * 0.22;
            const double snare = (beatIndex % 2 == 1) ? noise() * exp (-18.0 * inBeat) * 0.35 : 0.0;
            /* A round of 24 beats is 6 bars, so the second groove starts at bar 6 with note 2 (49
               Hz). */
            const double f = bassNotes[(int) bar % 4];
            const double bass = (fmod (t * f, 1.0) * 2.0 - 1.0) * 0.25 * exp (-3.0 * inBeat);
            l = kick + snare + 0.6 * hat + bass;
            r = kick + snare * 0.8 + hat + 0.7 * bass;
        }
        else
        {
            /* The bracket is the beat where this pad began; the half sine rises from 0, peaks 4
               beats in and returns to 0. */
            const double swell = sin (M_PI * (beat - (beatIndex - section + 16)) / 8.0);
            const double pad = (sin (2.0 * M_PI * 220.0 * t) + sin (2.0 * M_PI * 277.18 * t) + sin (2.0 * M_PI * 329.63 * t)) / 3.0;
            l = pad * swell * 0.3;
            r = pad * swell * 0.22 + noise() * 0.01;
        }
        /* The left peaks add up to at most 0.85 + 0.35 + 0.132 + 0.25 = 1.582, which 0.62 brings
           to about 0.98, below full scale. */
        left[k] = (float) (0.62 * l);
        right[k] = (float) (0.62 * r);
    }
}

static int process (jack_nframes_t n, void* arg)
{
    (void) arg;
    /* JACK may move port buffers between cycles, so they are fetched each time. */
    render ((float*) jack_port_get_buffer (out[0], n), (float*) jack_port_get_buffer (out[1], n), n);
    return 0;
}

static void stop (int sig)
{
    (void) sig;
    /* Only sets the flag; main sees it within about 100 ms and closes the client outside the
       handler. */
    running = 0;
}

int main (void)
{
    jack_client_t* client = jack_client_open ("QuillonSignal", JackNoStartServer, NULL);
    if (client == NULL)
    {
        fprintf (stderr, "no JACK server\n");
        return 1;
    }
    rate = (double) jack_get_sample_rate (client);
    out[0] = jack_port_register (client, "out_1", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
    out[1] = jack_port_register (client, "out_2", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
    jack_set_process_callback (client, process, NULL);
    signal (SIGTERM, stop);
    signal (SIGINT, stop);
    if (jack_activate (client) != 0)
        return 1;
    while (running)
        usleep (100000);
    jack_client_close (client);
    return 0;
}
