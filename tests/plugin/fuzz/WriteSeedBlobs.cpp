// Writes the seed corpus of the state fuzzer: blobs saved by real processors, a few as the VST3
// wrapper and older or newer versions would hand them over.
//   state_fuzzer_seeds <folder>
#include "plugin/QuillonProcessor.h"
#include "plugin/SettingsTable.h"

#include <limits>

using namespace quillon::test;
namespace settings = quillon::settings;

namespace
{
juce::MemoryBlock save (QuillonProcessor& p)
{
    juce::MemoryBlock blob;
    p.getStateInformation (blob);
    return blob;
}

void write (const juce::File& folder, const char* name, const juce::MemoryBlock& blob)
{
    folder.getChildFile (name).replaceWithData (blob.getData(), blob.getSize());
}

juce::MemoryBlock treeBytes (const juce::ValueTree& tree)
{
    juce::MemoryOutputStream out;
    tree.writeToStream (out);
    return out.getMemoryBlock();
}

// The processor's blob followed by what the VST3 wrapper appends: a zero, its own small tree, the
// tree's size and the marker "JUCEPrivateData".
juce::MemoryBlock withWrapperData (const juce::MemoryBlock& blob)
{
    juce::MemoryOutputStream out;
    out << blob;
    out.writeInt64 (0);
    juce::MemoryOutputStream privateData;
    juce::ValueTree ("JUCEPrivateData").setProperty ("Bypass", false, nullptr).writeToStream (privateData);
    out << privateData.getMemoryBlock();
    out.writeInt64 ((juce::int64) privateData.getDataSize());
    out << "JUCEPrivateData";
    return out.getMemoryBlock();
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
        return 2;
    const juce::File folder = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);
    folder.createDirectory();

    {
        QuillonProcessor p;
        p.recorder.setFolder (juce::File ("/home/producer/Music/Quillon"));
        write (folder, "defaults", save (p));
        write (folder, "defaults-from-vst3-wrapper", withWrapperData (save (p)));
    }
    const auto changed = settingsTree (&SettingRow::changed);
    {
        QuillonProcessor p;
        storeSettings (p, changed);
        write (folder, "all-changed", save (p));

        p.recorder.setFolder (juce::File());
        write (folder, "recording-off", save (p));
    }
    {
        auto absurd = changed;
        absurd.setProperty (settings::folder.key, "/srv/sessions/Été 2024/takes", nullptr)
            .setProperty (settings::keepMinutes.key, -1.0, nullptr)
            .setProperty (settings::bitDepth.key, 7, nullptr)
            .setProperty (settings::viewSeconds.key, std::numeric_limits<double>::quiet_NaN(), nullptr)
            .setProperty (settings::uiW.key, 1000000000, nullptr)
            .setProperty (settings::uiH.key, -1, nullptr)
            .setProperty (settings::duration.key, 1.0e12, nullptr)
            .setProperty (settings::inputMode.key, 99, nullptr)
            .setProperty (settings::fps.key, -5, nullptr)
            .setProperty (settings::theme.key, 99, nullptr)
            .setProperty (settings::visualMode.key, std::numeric_limits<int>::min(), nullptr)
            .setProperty (settings::displayGain.key, std::numeric_limits<double>::quiet_NaN(), nullptr);
        QuillonProcessor p;
        storeSettings (p, absurd);
        write (folder, "absurd-values", save (p));
    }
    {
        // Another version's blob: the settings stored as other types, unknown keys and a child.
        QuillonProcessor p;
        p.recorder.setFolder (juce::File ("/home/producer/Music/Quillon"));
        const auto blob = save (p);
        auto tree = juce::ValueTree::readFromData (blob.getData(), blob.getSize());
        tree.setProperty (settings::uiW.key, "800", nullptr);
        tree.setProperty (settings::fps.key, 59.94, nullptr);
        tree.setProperty (settings::muteOutput.key, "yes", nullptr);
        tree.setProperty (settings::duration.key, 60, nullptr);
        tree.setProperty (settings::keepMinutes.key, "1e3", nullptr);
        tree.appendChild (juce::ValueTree ("Region").setProperty ("start", 48000, nullptr), nullptr);
        write (folder, "other-version", treeBytes (tree));

        // Value types this code never writes: converted for a known key, ignored for the others.
        juce::Array<juce::var> pair { juce::var ("a"), juce::var (true) };
        tree.setProperty (settings::duration.key, (juce::int64) 60, nullptr);
        tree.setProperty ("markers", juce::Array<juce::var> { juce::var (1.5), juce::var (pair) }, nullptr);
        tree.setProperty ("thumbnail", juce::var (juce::MemoryBlock ("\x89PNG", 4)), nullptr);
        write (folder, "never-written-types", treeBytes (tree));
    }
    return 0;
}
