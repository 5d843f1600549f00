// "cmake --install" puts the bundles under HOME (this run's own), and Debian's LV2 tools find the
// plug-in there as any LV2 host discovers it.

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

namespace
{
juce::String run (const juce::StringArray& command)
{
    juce::ChildProcess process;
    if (! process.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
    {
        ADD_FAILURE() << "could not start " << command[0];
        return {};
    }
    const auto output = process.readAllProcessOutput();
    EXPECT_TRUE (process.waitForProcessToFinish (60000));
    EXPECT_EQ (process.getExitCode(), 0u) << command.joinIntoString (" ") << ":\n"
                                          << output;
    return output;
}

// The value lv2info prints after "<label>:" on its own line.
juce::String field (const juce::String& info, const juce::String& label)
{
    for (const auto& line : juce::StringArray::fromLines (info))
        if (line.trim().startsWith (label + ":"))
            return line.fromFirstOccurrenceOf (":", false, false).trim();
    return {};
}
} // namespace

TEST (Lv2Tools, TheInstalledBundleIsFoundWithItsIdentityAndPorts)
{
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    run ({ QUILLON_CMAKE, "--install", QUILLON_BUILD_DIR });
    const auto bundle = home.getChildFile (".lv2/Quillon.lv2");
    EXPECT_TRUE (home.getChildFile (".vst3/Quillon.vst3").isDirectory());
    ASSERT_TRUE (bundle.getChildFile ("manifest.ttl").existsAsFile());

    // Only the installed bundle is on the path.
    setenv ("LV2_PATH", home.getChildFile (".lv2").getFullPathName().toRawUTF8(), 1);
    EXPECT_EQ (run ({ "lv2ls" }).trim(), QUILLON_LV2_URI);

    const auto info = run ({ "lv2info", QUILLON_LV2_URI });
    EXPECT_EQ (field (info, "Name"), "Quillon");
    EXPECT_EQ (field (info, "Author"), "Orvane Audio");
    EXPECT_EQ (field (info, "Bundle"), juce::URL (bundle).toString (false) + "/");
    EXPECT_EQ (field (info, "Binary"), juce::URL (bundle.getChildFile ("libQuillon.so")).toString (false));
    EXPECT_TRUE (info.contains (juce::String (QUILLON_LV2_URI) + ":UI")) << "no editor";
    EXPECT_TRUE (info.contains ("ui#X11UI"));

    // Two audio inputs and two outputs, the event ports, and the latency, free-wheeling and
    // enabled ports the framework adds.
    juce::StringArray symbols;
    for (const auto& line : juce::StringArray::fromLines (info))
        if (line.trim().startsWith ("Symbol:"))
            symbols.add (field (line, "Symbol"));
    EXPECT_EQ (symbols.joinIntoString (" "), "audio_in_1 audio_in_2 audio_out_1 audio_out_2 in out latency freeWheeling enabled");
    EXPECT_TRUE (info.contains ("Has latency:       yes, reported by port 6"));

    // No MIDI anywhere: neither event port carries MIDI events.
    EXPECT_FALSE (bundle.getChildFile ("dsp.ttl").loadFileAsString().contains ("midi:MidiEvent"));
}
