// A clip dragged out of the plug-in's editor in the host's window carries the moment of its first
// frame: where the host's transport was playing when that frame was captured, the timeline
// position the host handed over with the block (through the VST3 process context); where it was
// stopped, the clock time.
#include "HostPumping.h"
#include "HostedPlugin.h"
#include "support/StampReading.h"
#include "support/TestSignals.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <optional>

using namespace quillon::test;

namespace
{
// A transport that the test moves block by block.
struct TestPlayHead final : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setIsPlaying (playing);
        info.setTimeInSamples (position);
        return info;
    }
    bool playing = false;
    juce::int64 position = 0;
};

constexpr double rate = 48000.0;
constexpr int blockFrames = 512;
// Where the host's song is when capture begins: far into it, beyond a day of frames never.
constexpr juce::int64 songStart = 3000000;

// The clips in the plug-in's clip folder: "Quillon" in the user's cache folder (this process's
// environment is the plug-in's).
juce::Array<juce::File> clipFiles()
{
    const auto cache = juce::SystemStats::getEnvironmentVariable ("XDG_CACHE_HOME", {});
    const auto folder = cache.isNotEmpty() ? juce::File (cache)
                                           : juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".cache");
    return folder.getChildFile ("Quillon").findChildFiles (juce::File::findFiles, false, "Quillon_*.wav");
}

struct Clip
{
    juce::File file;
    quillon::SegmentStamp stamp;
    juce::int64 firstFrame = 0; // the signature frame it starts with
};

// Fills 20 s of the 30-s loop with signature frames, the transport playing from songStart or
// standing there, then selects a stretch of the strip with the pointer and drags it out.
std::optional<Clip> captureAndDragOut (bool playing)
{
    auto plugin = loadBuiltPlugin (rate, blockFrames);
    if (plugin == nullptr)
        return std::nullopt;
    TestPlayHead head;
    plugin->setPlayHead (&head);
    plugin->prepareToPlay (rate, blockFrames);
    juce::MidiBuffer midi;
    for (juce::int64 frame = 0; frame < 20 * (juce::int64) rate; frame += blockFrames)
    {
        head.playing = playing;
        head.position = songStart + (playing ? frame : 0);
        auto block = signatureBlock (frame, blockFrames);
        plugin->processBlock (block, midi);
    }

    std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
    EXPECT_NE (editor, nullptr);
    if (editor == nullptr)
        return std::nullopt;
    editor->setTopLeftPosition (0, 0);
    editor->addToDesktop (0);
    editor->setVisible (true);
    EXPECT_TRUE (pumpUntil ([&] { return editor->getWidth() == 1600 && editor->getHeight() == 120; }, 10000));
    pumpFor (500);

    // The strip shows the whole loop: pixels 400 to 800 are seconds 7.5 to 15.
    const auto before = clipFiles();
    const auto origin = editor->getScreenBounds().getPosition();
    const auto x = [&] (int px) { return juce::String (origin.x + px); };
    const auto y = juce::String (origin.y + 60);
    EXPECT_TRUE (runWhilePumping ({ "xdotool", "mousemove", x (400), y, "mousedown", "1", "sleep", "0.1", "mousemove", x (600),
                                    y, "sleep", "0.1", "mousemove", x (800), y, "sleep", "0.1", "mouseup", "1", "sleep", "0.2",
                                    "mousemove", x (600), y, "mousedown", "1", "sleep", "0.2", "mousemove", x (610), y, "sleep",
                                    "0.2", "mousemove", x (700), y, "sleep", "0.3", "mouseup", "1", "sleep", "0.3" }))
        << "xdotool failed";
    pumpFor (500);
    editor.reset();
    plugin->releaseResources();

    juce::Array<juce::File> made;
    for (const auto& f : clipFiles())
        if (! before.contains (f))
            made.add (f);
    EXPECT_EQ (made.size(), 1) << "the drag made no clip, or more than one";
    if (made.size() != 1)
        return std::nullopt;

    Clip clip { made[0], {}, 0 };
    const auto stamp = readStampBothWays (clip.file);
    EXPECT_TRUE (stamp.has_value()) << "the clip carries no stamp";
    std::unique_ptr<juce::AudioFormatReader> reader (
        juce::WavAudioFormat().createReaderFor (clip.file.createInputStream().release(), true));
    if (! stamp || reader == nullptr)
        return std::nullopt;
    clip.stamp = *stamp;
    float first = 0.0f;
    float* channels[] = { &first, nullptr };
    reader->read (channels, 1, 0, 1);
    clip.firstFrame = (juce::int64) std::llround (first * (float) (1 << 21)) - 1; // signature (f, 0) = (f + 1) / 2^21
    return clip;
}
} // namespace

TEST (Vst3ClipStamps, AClipCapturedWhileTheHostPlaysCarriesItsTimelinePosition)
{
    ASSERT_TRUE (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isNotEmpty()) << "no X display";
    const auto clip = captureAndDragOut (true);
    ASSERT_TRUE (clip.has_value());
    EXPECT_GT (clip->firstFrame, 7 * (juce::int64) rate);
    EXPECT_LT (clip->firstFrame, 15 * (juce::int64) rate);
    EXPECT_EQ (clip->stamp.timeReference, songStart + clip->firstFrame);
}

TEST (Vst3ClipStamps, AClipCapturedWithTheTransportStoppedCarriesTheClockTime)
{
    ASSERT_TRUE (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isNotEmpty()) << "no X display";
    const auto before = juce::Time::currentTimeMillis();
    const auto clip = captureAndDragOut (false);
    const auto after = juce::Time::currentTimeMillis();
    ASSERT_TRUE (clip.has_value());
    const auto moment = quillon::preciseFirstFrame (clip->stamp, rate);
    ASSERT_TRUE (moment.has_value()) << "the time reference is not the clock's: " << clip->stamp.timeReference;
    EXPECT_GE (moment->toMilliseconds(), before - 1000);
    EXPECT_LE (moment->toMilliseconds(), after);
}
