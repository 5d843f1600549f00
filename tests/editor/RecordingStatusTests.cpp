// The recording status in the strip, driven by the real recorder on real faults: a full disk and
// a read-only folder (each on a tmpfs of its own), and the standalone's missing audio input. The
// text must appear in the rendered editor while the fault lasts and be gone soon after the cure.
#include "EditorFixture.h"
#include "support/ScopedTmpfs.h"
#include "support/ScratchFolders.h"
#include "support/Waiting.h"

#include <chrono>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <thread>

using namespace quillon;
using namespace quillon::test;

namespace
{
constexpr double rate = 48000.0;

// The whole editor with its children, as the window shows it.
juce::Image renderWithChildren (QuillonEditor& editor)
{
    juce::Image image (juce::Image::ARGB, editor.getWidth(), editor.getHeight(), true, juce::SoftwareImageType());
    juce::Graphics g (image);
    editor.paintEntireComponent (g, false);
    return image;
}

// Pixels of the bottom-right corner (where the status sits, away from the silent wave's centre
// line and the record line) that are not the strip's background, left of the resize corner.
int markedPixelsInCorner (QuillonEditor& editor)
{
    const auto image = renderWithChildren (editor);
    const auto background = themeFor (editor.processor.theme.load()).background;
    int marked = 0;
    for (int y = image.getHeight() - 24; y < image.getHeight() - 1; ++y)
        for (int x = image.getWidth() / 2; x < image.getWidth() - 18; ++x)
            marked += channelDistance (image.getPixelAt (x, y), background) > 24 ? 1 : 0;
    return marked;
}

// Silence through the audio callback, 20 ms at a time and no faster than real time, with a timer
// tick of the editor after each block, until `done` holds (or 20 s have passed).
bool captureUntil (EditorFixture& f, const std::function<bool()>& done)
{
    return waitFor ([&] {
        f.capture (960, [] (juce::int64, int) { return 0.0f; });
        std::this_thread::sleep_for (std::chrono::milliseconds (20));
        f.editor->timerCallback();
        return done();
    });
}

struct Fault
{
    const char* name;
    const char* mountOptions;
    const char* text;
    std::function<bool (ScopedTmpfs&)> cause, cure;
};

const Fault faults[] = {
    // Four seconds of 24-bit stereo fill the 512-kB disk.
    { "DiskFull", "size=512k", "Not recording: disk full", [] (ScopedTmpfs&) { return true; },
      [] (ScopedTmpfs& disk) { return disk.remount (0, "size=16m"); } },
    { "ReadOnlyFolder", "size=4m", "Not recording: folder cannot be written",
      [] (ScopedTmpfs& disk) { return disk.folder.getChildFile ("Quillon").createDirectory().wasOk() && disk.remount (MS_RDONLY, ""); },
      [] (ScopedTmpfs& disk) { return disk.remount (0, ""); } },
};

void PrintTo (const Fault& fault, std::ostream* out)
{
    *out << fault.name;
}

class RecordingStatusFault : public ::testing::TestWithParam<Fault>
{
};
} // namespace

TEST_P (RecordingStatusFault, IsShownInTheStripWhileItLastsAndGoesOnceWritingResumes)
{
    const auto& fault = GetParam();
    ScopedTmpfs disk (makeScratchFolder ("status-tmpfs"), fault.mountOptions);
    if (! disk.mounted)
        GTEST_SKIP() << "cannot mount a tmpfs here (" << disk.error << "); run as root to test this fault";
    ASSERT_TRUE (fault.cause (disk));

    EditorFixture f (rate, 30.0);
    f.processor().recorder.setFolder (disk.folder.getChildFile ("Quillon"));
    f.editor->timerCallback();
    EXPECT_EQ (markedPixelsInCorner (*f.editor), 0) << "a status before anything failed";

    ASSERT_TRUE (captureUntil (f, [&] { return f.editor->recordingStatus->getText().isNotEmpty(); }));
    EXPECT_EQ (f.editor->recordingStatus->getText(), fault.text);
    EXPECT_GT (markedPixelsInCorner (*f.editor), 100) << "the text is not drawn";

    ASSERT_TRUE (fault.cure (disk));
    const auto cured = juce::Time::getMillisecondCounter();
    ASSERT_TRUE (captureUntil (f, [&] { return f.editor->recordingStatus->getText().isEmpty(); }));
    // The recorder tries again once a second while audio arrives; the paced feed and the
    // machine's load may add a little.
    EXPECT_LT (juce::Time::getMillisecondCounter() - cured, 2000u);
    EXPECT_EQ (markedPixelsInCorner (*f.editor), 0) << "the text stayed";
}

INSTANTIATE_TEST_SUITE_P (RecordingStatus, RecordingStatusFault, ::testing::ValuesIn (faults),
                          [] (const auto& info) { return std::string (info.param.name); });

TEST (RecordingStatus, NoAudioInputIsShownEvenWithRecordingOffWhichAloneShowsNothing)
{
    EditorFixture f (rate, 30.0);
    f.processor().recorder.setFolder ({});
    ASSERT_TRUE (captureUntil (f, [&] { return f.processor().recorder.getStatus() == DiskRecorder::Status::off; }));
    EXPECT_EQ (f.editor->recordingStatus->getText(), juce::String());
    EXPECT_EQ (markedPixelsInCorner (*f.editor), 0);

    // What the standalone application sets while its device has no open input.
    f.processor().noAudioInput = true;
    f.editor->timerCallback();
    EXPECT_EQ (f.editor->recordingStatus->getText(), "No audio input");
    EXPECT_GT (markedPixelsInCorner (*f.editor), 50);

    f.processor().noAudioInput = false;
    f.editor->timerCallback();
    EXPECT_EQ (markedPixelsInCorner (*f.editor), 0);
}
