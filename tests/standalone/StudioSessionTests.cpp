// A session with the real standalone, as a user has it: a JACK dummy server at 48 kHz, a known
// signal played sample for sample into the application's input by a JACK client of the test's
// own, the pointer and the window driven through the X server, and every result read back from
// the files on disk and from a picture of the window.
#include "support/StandaloneSession.h"

#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <cstring>
#include <optional>

using namespace quillon::test;

namespace
{
constexpr double rate = 48000.0;
constexpr juce::int64 segmentFrames = 30 * 48000;
const float step24 = std::ldexp (1.0f, -23); // one step of a 24-bit file

// Noise on the 24-bit grid, never exactly silent, within +-0.25: a signal that lines up with
// itself at one lag only.
juce::AudioBuffer<float> makeSource (int frames)
{
    juce::AudioBuffer<float> source (2, frames);
    juce::uint32 state = 0x1234567u;
    for (int k = 0; k < frames; ++k)
        for (int ch = 0; ch < 2; ++ch)
        {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            const int value = (int) (state % (1u << 22)) - (1 << 21);
            source.setSample (ch, k, (float) (value == 0 ? 1 : value) * step24);
        }
    return source;
}

bool writeFloatWav (const juce::File& file, const juce::AudioBuffer<float>& audio)
{
    file.deleteFile();
    std::unique_ptr<juce::OutputStream> stream (file.createOutputStream().release());
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (stream.get(), rate, juce::AudioChannelSet::stereo(), 32, {}, 0));
    if (writer == nullptr)
        return false;
    stream.release();
    return writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
}

// The lag L in [from, to] at which audio[n + offset] best matches source[n + offset - L] over a
// window of 512 frames: the peak of their cross-correlation (for this noise about 20 times the
// next highest).
juce::int64 bestLag (const juce::AudioBuffer<float>& audio, int offset, const juce::AudioBuffer<float>& source,
                     juce::int64 from, juce::int64 to)
{
    constexpr int window = 512;
    juce::int64 best = from;
    double bestSum = -1.0e30;
    const float* a = audio.getReadPointer (0, offset);
    for (juce::int64 lag = from; lag <= to; ++lag)
    {
        const juce::int64 first = offset - lag;
        if (first < 0 || first + window > source.getNumSamples())
            continue;
        const float* s = source.getReadPointer (0, (int) first);
        double sum = 0.0;
        for (int k = 0; k < window; ++k)
            sum += (double) a[k] * (double) s[k];
        if (sum > bestSum)
        {
            bestSum = sum;
            best = lag;
        }
    }
    return best;
}

// Frames of the audio from `from` on that differ by more than one 24-bit step from
// source[n - lag] (silence outside the source).
struct Mismatches
{
    juce::int64 count = 0, first = -1;
    bool operator== (int n) const { return count == n; }
};

std::ostream& operator<< (std::ostream& os, const Mismatches& m)
{
    return os << m.count << " frames, the first at " << m.first;
}

Mismatches mismatches (const juce::AudioBuffer<float>& audio, const juce::AudioBuffer<float>& source, juce::int64 lag,
                       int from)
{
    Mismatches bad;
    for (int n = from; n < audio.getNumSamples(); ++n)
    {
        const juce::int64 s = n - lag;
        for (int ch = 0; ch < 2; ++ch)
        {
            const float expected = s >= 0 && s < source.getNumSamples() ? source.getSample (ch, (int) s) : 0.0f;
            if (std::abs (audio.getSample (ch, n) - expected) > step24)
            {
                if (bad.count++ == 0)
                    bad.first = n;
                break;
            }
        }
    }
    return bad;
}

// The first frame in which both channels carry the signal (the player's two ports are connected
// one after the other; the signal is never exactly 0).
int firstNonSilentFrame (const juce::AudioBuffer<float>& audio)
{
    for (int n = 0; n < audio.getNumSamples(); ++n)
        if (audio.getSample (0, n) != 0.0f && audio.getSample (1, n) != 0.0f)
            return n;
    return -1;
}

// Where a recording that holds silence (before the player was connected) and then the signal
// lines up with the source: its onset and its lag, searched among the frames the player has
// played so far. Nothing when it is all silence.
struct Alignment
{
    int onset = 0;
    juce::int64 lag = 0;
};

std::optional<Alignment> align (const juce::AudioBuffer<float>& audio, const juce::AudioBuffer<float>& source,
                                juce::int64 played)
{
    const int onset = firstNonSilentFrame (audio);
    if (onset < 0 || onset + 512 > audio.getNumSamples())
        return std::nullopt;
    return Alignment { onset, bestLag (audio, onset, source, onset - played, onset) };
}

// The player's count of frames of the file it has played, from its log.
juce::int64 framesPlayed (const juce::File& log)
{
    const auto lines = juce::StringArray::fromLines (log.loadFileAsString().trim());
    for (int i = lines.size(); --i >= 0;)
        if (lines[i].startsWith ("played "))
            return lines[i].fromFirstOccurrenceOf ("played ", false, false).getLargeIntValue();
    return 0;
}

bool connectPlayer()
{
    return waitFor ([] { return runTool ({ "jack_connect", "QuillonWavPlayer:out_1", "Quillon:in_1" }, 5000); }, 20000)
        && runTool ({ "jack_connect", "QuillonWavPlayer:out_2", "Quillon:in_2" });
}

// A picture of the window; kept in QUILLON_SCREENSHOT_DIR too when that is set, to be looked at.
juce::Image screenshot (Window window, const juce::File& png)
{
    png.deleteFile();
    if (! runTool ({ "import", "-window", juce::String ((juce::int64) window), png.getFullPathName() }))
        return {};
    if (const auto keep = juce::SystemStats::getEnvironmentVariable ("QUILLON_SCREENSHOT_DIR", {}); keep.isNotEmpty())
        png.copyFileTo (juce::File (keep).getChildFile (png.getFileName()));
    return juce::ImageFileFormat::loadFrom (png);
}

// The share of the window's columns in which the strip shows something: a column counts when,
// below the title bar, it differs clearly from a column of the strip that holds nothing yet
// (the centre line and the borders are in both).
double drawnShare (const juce::Image& image, int emptyColumn)
{
    constexpr int titleBar = 34;
    int drawn = 0;
    for (int x = 8; x < image.getWidth() - 30; ++x)
        for (int y = titleBar; y < image.getHeight() - 6; ++y)
        {
            const auto c = image.getPixelAt (x, y), e = image.getPixelAt (emptyColumn, y);
            if (std::abs (c.getRed() - e.getRed()) + std::abs (c.getGreen() - e.getGreen()) + std::abs (c.getBlue() - e.getBlue()) > 60)
            {
                ++drawn;
                break;
            }
        }
    return (double) drawn / image.getWidth();
}

juce::AudioBuffer<float> audioOf (const juce::File& file)
{
    const auto view = readWithJuce (file);
    return view.has_value() ? view->audio : juce::AudioBuffer<float>();
}
} // namespace

TEST (StudioSession, RecordDragCloseRestartAndSurviveAKill)
{
    XConnection x;
    ASSERT_TRUE (x.isOpen()) << "no X display";
    const JackServer jack;
    ASSERT_TRUE (jack.isRunning()) << jack.whyNotRunning();

    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    const auto source = makeSource (90 * 48000);
    const auto sourceFile = home.getChildFile ("source.wav");
    ASSERT_TRUE (writeFloatWav (sourceFile, source));

    // The recording folder as an earlier session left it: an old segment, which goes, and another
    // program's old file, which stays.
    const auto folder = juce::File::getSpecialLocation (juce::File::userMusicDirectory).getChildFile ("Quillon");
    ASSERT_TRUE (folder.createDirectory());
    const auto oldSegment = folder.getChildFile ("Quillon_20250101_120000.wav");
    const auto foreign = folder.getChildFile ("Bounce 3.wav");
    const auto longAgo = juce::Time::getCurrentTime() - juce::RelativeTime::days (2);
    for (const auto& f : { oldSegment, foreign })
        ASSERT_TRUE (f.replaceWithText ("RIFF") && f.setLastModificationTime (longAgo));

    // A new user's first start: the framework keeps the input muted and says so in a bar above the
    // strip; its "Settings..." button opens the audio settings, where "Mute audio input" lets it in.
    seedWrapperSettings (true);
    auto app = std::make_unique<Standalone>();
    const auto window = app->waitForWindow (x);
    ASSERT_NE (window, 0u) << "no window";
    const auto click = [] (juce::Point<int> p) {
        return runTool ({ "xdotool", "mousemove", juce::String (p.x), juce::String (p.y), "click", "1" });
    };
    const auto muted = x.boundsOf (window);
    ASSERT_TRUE (click (muted.getTopRight() + juce::Point<int> (-44, 44)));
    Window dialog = 0;
    ASSERT_TRUE (waitFor ([&] { return (dialog = x.windowOf (app->pid(), "Audio/MIDI Settings")) != 0; }, 10000))
        << "no settings dialog";
    ASSERT_TRUE (click (x.boundsOf (dialog).getPosition() + juce::Point<int> (188, 24)));
    x.requestClose (dialog);
    ASSERT_TRUE (waitFor ([&] { x.nudge (dialog); return x.windowOf (app->pid(), "Audio/MIDI Settings") == 0; }, 10000));
    EXPECT_TRUE (waitFor ([] { return ! wrapperSettings().getBoolValue ("shouldMuteInput", true); }, 2000))
        << "the input is still muted";
    ASSERT_TRUE (waitFor ([&] { return x.boundsOf (window).getHeight() < muted.getHeight(); }, 5000)) << "the bar stayed";

    const auto playerLog = home.getChildFile ("player.log");
    Process player ({ QUILLON_WAV_PLAYER, sourceFile.getFullPathName().toStdString(), playerLog.getFullPathName().toStdString() });
    ASSERT_TRUE (connectPlayer()) << "the application's input ports never appeared";

    // Retention runs within its first 5 s.
    EXPECT_TRUE (waitFor ([&] { return ! oldSegment.exists(); }, 12000)) << "the old segment stayed";
    EXPECT_TRUE (foreign.existsAsFile()) << "another program's file went";

    // About 9 s into the signal, the 30-s strip shows it over 9/30 of its width.
    ASSERT_TRUE (waitFor ([&] { return framesPlayed (playerLog) > 9 * 48000; }, 20000));
    const auto bounds = x.boundsOf (window);
    const auto picture = screenshot (window, home.getChildFile ("strip.png"));
    ASSERT_TRUE (picture.isValid());
    const double share = drawnShare (picture, picture.getWidth() * 85 / 100);
    EXPECT_GT (share, 0.25) << "strip at " << bounds.toString();
    EXPECT_LT (share, 0.4) << "strip at " << bounds.toString();

    // Select a stretch of the recorded part with the pointer and drag it into another program.
    const auto ready = home.getChildFile ("drop-ready"), dropped = home.getChildFile ("dropped");
    const auto targetAt = bounds.getBottomLeft() + juce::Point<int> (100, 60);
    Process target ({ QUILLON_DROP_TARGET, std::to_string (targetAt.x), std::to_string (targetAt.y),
                      ready.getFullPathName().toStdString(), dropped.getFullPathName().toStdString() });
    ASSERT_TRUE (waitFor ([&] { return ready.exists(); }, 20000)) << "no drop target";
    const auto at = [&] (int px, int py) { return juce::StringArray { "mousemove", juce::String (bounds.getX() + px), juce::String (bounds.getY() + py) }; };
    juce::StringArray gesture ("xdotool");
    gesture.addArray (at (200, 60));
    gesture.addArray ({ "mousedown", "1", "sleep", "0.1" });
    gesture.addArray (at (300, 60));
    gesture.addArray ({ "sleep", "0.1" });
    gesture.addArray (at (400, 60));
    gesture.addArray ({ "sleep", "0.1", "mouseup", "1", "sleep", "0.2" });
    gesture.addArray (at (300, 60));
    gesture.addArray ({ "mousedown", "1", "sleep", "0.2" });
    gesture.addArray (at (310, 66));
    gesture.addArray ({ "sleep", "0.2", "mousemove", juce::String (targetAt.x + 50), juce::String (targetAt.y + 50),
                        "sleep", "0.3", "mousemove", juce::String (targetAt.x + 60), juce::String (targetAt.y + 60),
                        "sleep", "0.3", "mouseup", "1" });
    const auto playedAtDrag = framesPlayed (playerLog);
    ASSERT_TRUE (runTool (gesture));
    ASSERT_TRUE (waitFor ([&] { return dropped.existsAsFile(); }, 10000)) << "nothing was dropped";
    const auto clip = audioOf (juce::File (juce::StringArray::fromLines (dropped.loadFileAsString())[0]));
    // 200 of 1600 pixels of a 30-s loop: 3.75 s.
    EXPECT_NEAR (clip.getNumSamples(), 180000, 300);
    ASSERT_GT (clip.getNumSamples(), 4096);
    const auto clipAt = align (clip, source, playedAtDrag + 48000);
    ASSERT_TRUE (clipAt.has_value());
    EXPECT_EQ (clipAt->onset, 0);
    EXPECT_EQ (mismatches (clip, source, clipAt->lag, 0), 0) << "the clip is not one stretch of the signal";

    // The first segment ends after exactly 30 s and holds the signal from where it came in.
    ASSERT_TRUE (waitFor ([&] { return segmentFiles (folder).size() >= 2; }, 40000)) << "no second segment";
    const auto first = segmentFiles (folder)[0];
    const auto firstAudio = audioOf (first);
    ASSERT_EQ (firstAudio.getNumSamples(), segmentFrames);
    // The signal came in with its first frame, when the player was connected.
    const auto firstAt = align (firstAudio, source, 0);
    ASSERT_TRUE (firstAt.has_value()) << "the signal never came in";
    EXPECT_EQ (firstAt->lag, firstAt->onset);
    EXPECT_EQ (mismatches (firstAudio, source, firstAt->lag, firstAt->onset), 0)
        << "onset " << firstAt->onset << "\n"
        << jack.log();

    // From the settings menu: the theme "Violet" (the seventh), then a loop of one minute.
    const auto strip = x.boundsOf (window).getPosition() + juce::Point<int> (800, 90);
    ASSERT_TRUE (pickFromMenu (strip, { "Down", "Down", "Down", "Down", "Right", "Down", "Down", "Down", "Down", "Down", "Down", "Return" }));
    ASSERT_TRUE (pickFromMenu (strip, { "Down", "Down", "Right", "Down", "Return" }));
    const auto savedTree = [] {
        const auto state = savedPluginState();
        return juce::ValueTree::readFromData (state.getData(), state.getSize());
    };
    EXPECT_TRUE (waitFor ([&] { return (int) savedTree()["theme"] == 6 && (double) savedTree()["duration"] == 60.0; }, 2000))
        << savedTree().toXmlString();

    // Closed with the window's close button and started again: everything as it was left, the
    // loop one minute long, and the recording going on in a new file.
    ASSERT_EQ (app->closeWindow (x), 0);
    const auto beforeRestart = segmentFiles (folder);
    app = std::make_unique<Standalone>();
    const auto restarted = app->waitForWindow (x);
    ASSERT_NE (restarted, 0u);
    EXPECT_TRUE (waitFor ([&] { return hasMappingOfSize (app->pid(), 60ul * 48000 * 2 * sizeof (float)); }, 20000))
        << "no one-minute loop";
    EXPECT_EQ ((int) savedTree()["theme"], 6);
    ASSERT_TRUE (connectPlayer());
    ASSERT_TRUE (waitFor ([&] { return segmentFiles (folder).size() == beforeRestart.size() + 1; }, 20000));
    const auto killed = segmentFiles (folder).getLast();
    const auto opened = juce::Time::getMillisecondCounterHiRes();

    EXPECT_TRUE (screenshot (restarted, home.getChildFile ("restarted.png")).isValid());

    // Killed 3 s into that segment: it plays back up to its last half second.
    ASSERT_TRUE (waitFor ([&] { return juce::Time::getMillisecondCounterHiRes() - opened > 3000.0; }, 5000));
    app->running().signal (SIGKILL);
    const auto killedAfter = (juce::Time::getMillisecondCounterHiRes() - opened) / 1000.0;
    ASSERT_EQ (app->running().waitForExit (5000), 128 + SIGKILL);
    const auto header = checkWavHeader (killed);
    ASSERT_TRUE (header.parsed);
    EXPECT_GE ((double) header.dataFrames(), (killedAfter - 0.5 - 0.5) * rate) << "of " << killedAfter << " s";
    const auto killedAudio = audioOf (killed);
    ASSERT_EQ (killedAudio.getNumSamples(), header.dataFrames());
    ASSERT_GT (killedAudio.getNumSamples(), 8192);
    const auto killedAt = align (killedAudio, source, framesPlayed (playerLog));
    ASSERT_TRUE (killedAt.has_value());
    EXPECT_EQ (mismatches (killedAudio, source, killedAt->lag, killedAt->onset), 0);

    // The next start records on into a new file and mends the cut one: its header now states
    // all the audio it holds, which begins with what it played before.
    app = std::make_unique<Standalone>();
    ASSERT_NE (app->waitForWindow (x), 0u);
    EXPECT_TRUE (waitFor ([&] { return segmentFiles (folder).size() == beforeRestart.size() + 2; }, 20000));
    EXPECT_TRUE (waitFor ([&] { return checkWavHeader (killed).complete(); }, 5000));
    const auto mended = audioOf (killed);
    ASSERT_GE (mended.getNumSamples(), killedAudio.getNumSamples());
    for (int ch = 0; ch < 2; ++ch)
        EXPECT_EQ (std::memcmp (mended.getReadPointer (ch), killedAudio.getReadPointer (ch),
                                sizeof (float) * (size_t) killedAudio.getNumSamples()),
                   0);
    EXPECT_EQ (app->closeWindow (x), 0);
}
