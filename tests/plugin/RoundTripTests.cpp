// Saving and restoring the 16 settings through the state hooks.
#include "StateTestSupport.h"

#include <gtest/gtest.h>

using namespace quillon;
using namespace quillon::test;

namespace
{
// Compares every setting of a processor with a "Quillon" tree of all 16.
void expectSettings (QuillonProcessor& p, const juce::ValueTree& expected)
{
    // Compared as path strings, so an empty string in the tree matches a recorder without a
    // folder, whose juce::File has an empty path.
    EXPECT_EQ (p.recorder.getFolder().getFullPathName(), expected["folder"].toString());
    EXPECT_EQ (p.recorder.keepMinutes.load(), (double) expected["keepMinutes"]);
    EXPECT_EQ (p.recorder.bitDepth.load(), (int) expected["bitDepth"]);
    EXPECT_EQ (p.viewSeconds.load(), (double) expected["viewSeconds"]);
    EXPECT_EQ (p.uiW.load(), (int) expected["uiW"]);
    EXPECT_EQ (p.uiH.load(), (int) expected["uiH"]);
    EXPECT_EQ (p.duration.load(), (double) expected["duration"]);
    EXPECT_EQ (p.muteOutput.load(), (bool) expected["muteOutput"]);
    EXPECT_EQ (p.capturePlayback.load(), (bool) expected["capturePlayback"]);
    EXPECT_EQ (p.autoTrim.load(), (bool) expected["autoTrim"]);
    EXPECT_EQ (p.inputMode.load(), (int) expected["inputMode"]);
    EXPECT_EQ (p.fps.load(), (int) expected["fps"]);
    EXPECT_EQ (p.openGL.load(), (bool) expected["openGL"]);
    EXPECT_EQ (p.theme.load(), (int) expected["theme"]);
    EXPECT_EQ (p.visualMode.load(), (int) expected["visualMode"]);
    // The tree holds a double; narrowing it just as storeSettings does makes both sides round
    // alike, so the exact comparison holds.
    EXPECT_EQ (p.displayGain.load(), (float) (double) expected["displayGain"]);
}

juce::ValueTree loadDefaults()
{
    // These are the values for missing keys. A new instance differs from them in its folder, which
    // TheBlobHoldsTheSixteenKeysInOrderWithTheirTypes puts in by hand.
    return settingsTree (&SettingRow::loadDefault);
}
} // namespace

TEST (StateRoundTrip, AllSixteenSettingsComeBackInANewInstance)
{
    // Set the way the editor and the menu set them, not through a restore.
    const auto wanted = nonDefaultSettings();
    QuillonProcessor source;
    storeSettings (source, wanted);
    const auto blob = saveState (source);

    QuillonProcessor copy;
    restoreState (copy, blob);
    // A restore posts the new duration as a message, so it takes effect only once messages are
    // pumped. Comparing straight away would still see the old length.
    ASSERT_TRUE (pumpUntil ([&] { return copy.duration.load() == 120.0; }));
    expectSettings (copy, wanted);
    // No sample rate has been set on this instance, and the loop is sized at 44 100 Hz: 120 s give
    // 5 292 000 frames.
    EXPECT_EQ (copy.loop.getNumSamples(), 120 * 44100);
    // Comparing bytes also catches a change in key order or stored type, which the comparison of
    // converted values above lets through.
    EXPECT_EQ (saveState (copy), blob);
}

TEST (StateRoundTrip, TheBlobHoldsTheSixteenKeysInOrderWithTheirTypes)
{
    QuillonProcessor fresh;
    QuillonProcessor changed;
    restoreState (changed, blobOf (nonDefaultSettings()));
    // Lets the posted duration change run before the instance is saved below.
    runPendingMessages();

    struct Key
    {
        const char* name;
        // Points to the juce::var type test that has to hold for the key.
        bool (juce::var::*is)() const noexcept;
    };
    const Key keys[] = { { "folder", &juce::var::isString }, { "keepMinutes", &juce::var::isDouble }, { "bitDepth", &juce::var::isInt }, { "viewSeconds", &juce::var::isDouble }, { "uiW", &juce::var::isInt }, { "uiH", &juce::var::isInt }, { "duration", &juce::var::isDouble }, { "muteOutput", &juce::var::isBool }, { "capturePlayback", &juce::var::isBool }, { "autoTrim", &juce::var::isBool }, { "inputMode", &juce::var::isInt }, { "fps", &juce::var::isInt }, { "openGL", &juce::var::isBool }, { "theme", &juce::var::isInt }, { "visualMode", &juce::var::isInt }, { "displayGain", &juce::var::isDouble } };

    // Both instances are checked so that neither the order nor a type can depend on the values
    // held.
    for (auto* p : { &fresh, &changed })
    {
        const auto tree = treeOf (saveState (*p));
        ASSERT_TRUE (tree.hasType ("Quillon"));
        EXPECT_EQ (tree.getNumChildren(), 0);
        // Fatal on a mismatch, because the loop below indexes exactly 16 properties.
        ASSERT_EQ (tree.getNumProperties(), 16);
        for (int i = 0; i < 16; ++i)
        {
            EXPECT_EQ (tree.getPropertyName (i).toString(), keys[i].name);
            // The var type tests are strict: a keepMinutes written as the int 10 would fail
            // isDouble, although it converts to the same number.
            EXPECT_TRUE ((tree[keys[i].name].*keys[i].is)()) << keys[i].name;
        }
    }

    // A new instance saves its construction defaults, the Music folder's "Quillon" child included.
    auto defaults = loadDefaults();
    defaults.setProperty ("folder",
                          juce::File::getSpecialLocation (juce::File::userMusicDirectory).getChildFile ("Quillon").getFullPathName(),
                          nullptr);
    EXPECT_TRUE (treeOf (saveState (fresh)).isEquivalentTo (defaults));
}

TEST (StateRoundTrip, SavingReplacesWhatTheBlockHeld)
{
    QuillonProcessor p;
    const auto expected = saveState (p);

    juce::MemoryBlock block (10000);
    // Filler that must be gone afterwards: a save that appended, or that left old bytes behind the
    // new ones, would differ from the expected blob.
    block.fillWith (0x5a);
    p.getStateInformation (block);
    EXPECT_EQ (block, expected);
}

TEST (StateRoundTrip, PausedIsNeitherSavedNorRestored)
{
    QuillonProcessor source;
    source.paused = true;
    const auto blob = saveState (source);
    EXPECT_FALSE (treeOf (blob).hasProperty ("paused"));

    // Both starting values are needed: the source was paused, so a restore that forced either
    // value would go unnoticed with just one of them.
    for (const bool paused : { false, true })
    {
        QuillonProcessor target;
        target.paused = paused;
        restoreState (target, blob);
        EXPECT_EQ (target.paused.load(), paused);
    }
}

TEST (StateRoundTrip, MissingKeysGiveTheLoadDefaults)
{
    QuillonProcessor p;
    // Moves every setting away from its default first, so that a restore which merely skipped
    // missing keys would fail.
    restoreState (p, blobOf (nonDefaultSettings()));
    // This wait cannot be dropped: a new instance already has a duration of 30, so the second wait
    // would return at once, before either posted change had run.
    ASSERT_TRUE (pumpUntil ([&] { return p.duration.load() == 120.0; }));

    // The tree has the right type but no properties, so each key counts as missing.
    restoreState (p, blobOf (juce::ValueTree ("Quillon")));
    ASSERT_TRUE (pumpUntil ([&] { return p.duration.load() == 30.0; }));
    expectSettings (p, loadDefaults());
    EXPECT_EQ (p.recorder.getFolder(), juce::File());
}

TEST (StateRoundTrip, OnlyAnAbsoluteFolderPathKeepsRecordingOn)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("Rec");
    struct Case
    {
        const char* what;
        juce::var value; // void: the key is left out
        juce::File expected;
    };
    for (const auto& c : { Case { "missing", {}, {} },
                           Case { "empty", "", {} },
                           Case { "relative", "Music/Quillon", {} },
                           Case { "a number", 5, {} },
                           Case { "absolute", folder.getFullPathName(), folder } })
    {
        QuillonProcessor p;
        // A new instance starts with a folder, so an empty one after the restore is the restore's
        // doing.
        ASSERT_NE (p.recorder.getFolder(), juce::File());
        auto tree = nonDefaultSettings();
        // nonDefaultSettings brings a valid folder along; unless it is removed, the "missing" case
        // would still have one.
        tree.removeProperty ("folder", nullptr);
        if (! c.value.isVoid())
            tree.setProperty ("folder", c.value, nullptr);
        restoreState (p, blobOf (tree));
        EXPECT_EQ (p.recorder.getFolder(), c.expected) << c.what;
        EXPECT_EQ (p.uiW.load(), 1024) << c.what; // the rest is applied all the same
    }
}

TEST (StateRoundTrip, TheLoadDefaultsAreTheDocumentedOnes)
{
    // Stated here by value, independent of the table the processor takes them from.
    QuillonProcessor p;
    // Starts from changed values and waits for both durations, for the same reasons as in
    // MissingKeysGiveTheLoadDefaults.
    restoreState (p, blobOf (nonDefaultSettings()));
    ASSERT_TRUE (pumpUntil ([&] { return p.duration.load() == 120.0; }));
    restoreState (p, blobOf (juce::ValueTree ("Quillon")));
    ASSERT_TRUE (pumpUntil ([&] { return p.duration.load() == 30.0; }));

    // An edited default moves both sides of MissingKeysGiveTheLoadDefaults together and passes
    // there; these literals make it fail here.
    EXPECT_EQ (p.recorder.bitDepth.load(), 24);
    EXPECT_EQ (p.recorder.keepMinutes.load(), 10.0);
    EXPECT_EQ (p.viewSeconds.load(), 0.0);
    EXPECT_EQ (p.uiW.load(), 1600);
    EXPECT_EQ (p.uiH.load(), 120);
    EXPECT_EQ (p.fps.load(), 30);
    EXPECT_EQ (p.theme.load(), 0);
    EXPECT_EQ (p.visualMode.load(), 1);
    EXPECT_EQ (p.inputMode.load(), 0);
    EXPECT_EQ (p.displayGain.load(), 0.0f);
    EXPECT_FALSE (p.openGL.load());
    EXPECT_FALSE (p.muteOutput.load());
    EXPECT_FALSE (p.capturePlayback.load());
    EXPECT_TRUE (p.autoTrim.load());
}
