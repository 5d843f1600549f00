// The real standalone killed outright while it records, at each bit depth: the segment it leaves
// has a header that lags behind the audio on disk, and the next start mends it.
#include "plugin/StateTestSupport.h"
#include "support/StandaloneSession.h"

#include <gtest/gtest.h>

#include <csignal>

using namespace quillon::test;

// Each pass seeds one bit depth, lets the application record, kills it and remembers its file. A
// single further start must then leave all three headers complete, and two independent readers
// must find the frame count each header states. The folder is emptied only once, so segments pile
// up from pass to pass.
TEST (StandaloneKills, TheNextStartMendsTheSegmentsThatKillsLeftAtEachDepth)
{
    XConnection x;
    ASSERT_TRUE (x.isOpen()) << "no X display";
    const JackServer jack;
    ASSERT_TRUE (jack.isRunning()) << jack.whyNotRunning();

    auto tree = nonDefaultSettings();
    const juce::File folder (tree["folder"].toString());
    folder.deleteRecursively();

    juce::Array<juce::File> killed;
    for (const int bits : { 16, 24, 32 })
    {
        SCOPED_TRACE (std::to_string (bits) + " bits");
        tree.setProperty ("bitDepth", bits, nullptr);
        wrapperSettingsFile().deleteFile();
        seedWrapperSettings (false, blobOf (tree));
        // Counted before the start, so that the wait below can tell this pass's segment from those
        // of earlier depths.
        const int before = segmentFiles (folder).size();

        Standalone app;
        ASSERT_NE (app.waitForWindow (x), 0u) << "no window";
        // About 1.7 s into its segment, between two header updates.
        const auto frameBytes = 2 * bits / 8;
        // At 16 bits a frame is 4 bytes, so the wait ends past 326400 bytes. Multiplying by 17
        // before dividing by 10 keeps the integer arithmetic from cutting 1.7 down to 1.
        ASSERT_TRUE (waitFor ([&] {
            const auto files = segmentFiles (folder);
            return files.size() == before + 1 && files.getLast().getSize() > 48000 * frameBytes * 17 / 10;
        },
                              20000))
            << "no segment recorded";
        // SIGKILL cannot be caught, so the application gets no chance to finish the header.
        ASSERT_TRUE (app.running().signal (SIGKILL));
        ASSERT_EQ (app.running().waitForExit (5000), 128 + SIGKILL);

        killed.add (segmentFiles (folder).getLast());
        const auto header = checkWavHeader (killed.getLast());
        ASSERT_TRUE (header.parsed);
        // Whole frames on disk minus those the header states; the integer division drops a frame
        // cut short by the kill.
        const auto shortfall = (header.fileBytes - header.dataStart) / header.blockAlign - header.dataFrames();
        // 48 frames last a millisecond at 48 kHz: a shortfall of 24000 is recorded as 500.0.
        RecordProperty ("shortfallMs" + std::to_string (bits), juce::String (shortfall / 48.0, 1).toStdString());
        EXPECT_GE (shortfall, 0);
    }

    Standalone next;
    ASSERT_NE (next.waitForWindow (x), 0u) << "no window";
    EXPECT_TRUE (waitFor ([&] {
        for (const auto& file : killed)
            if (! checkWavHeader (file).complete())
                return false;
        return true;
    },
                          10000))
        << "a killed segment was not mended";
    EXPECT_EQ (next.closeWindow (x), 0);

    for (const auto& file : killed)
    {
        SCOPED_TRACE (file.getFileName().toStdString());
        const auto header = checkWavHeader (file);
        EXPECT_TRUE (header.complete()) << "the header states " << header.dataEnd << " of " << header.fileBytes << " bytes";
        const auto juceView = readWithJuce (file);
        const auto soxView = readWithSox (file);
        ASSERT_TRUE (juceView.has_value());
        ASSERT_TRUE (soxView.has_value());
        EXPECT_EQ (juceView->frames, header.dataFrames());
        EXPECT_EQ (soxView->frames, header.dataFrames());
        EXPECT_EQ (soxView->audio.getNumSamples(), header.dataFrames());
        EXPECT_GT (juceView->frames, 48000);
    }
}
