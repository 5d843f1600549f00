// What the built VST3 module and LV2 library put into their host's symbol namespace, as the
// system's own tool reads a shared library's dynamic symbol table.
#include "HostedPlugin.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace
{
struct DynamicSymbols
{
    std::set<std::string> functions, others;
};

// The defined symbols of the library's dynamic symbol table ("nm -D --defined-only"), functions
// (text, weak and indirect symbols) apart from everything else.
DynamicSymbols definedDynamicSymbols (const juce::File& library)
{
    DynamicSymbols result;
    juce::ChildProcess nm;
    if (! nm.start (juce::StringArray { QUILLON_NM, "-D", "--defined-only", library.getFullPathName() },
                    juce::ChildProcess::wantStdOut))
    {
        ADD_FAILURE() << "could not start " << QUILLON_NM;
        return result;
    }
    const auto output = nm.readAllProcessOutput();
    EXPECT_EQ (nm.getExitCode(), 0u) << output;

    for (const auto& line : juce::StringArray::fromLines (output))
    {
        // "<address> <type> <name>[@<version>]"
        const auto fields = juce::StringArray::fromTokens (line, " ", {});
        if (fields.size() != 3)
            continue;
        const auto name = fields[2].upToFirstOccurrenceOf ("@", false, false).toStdString();
        if (fields[1] == "T" || fields[1] == "W" || fields[1] == "i")
            result.functions.insert (name);
        else
            result.others.insert (name);
    }
    return result;
}

// The libraries a shared library asks the loader for ("readelf -d": its NEEDED entries).
std::set<std::string> neededLibraries (const juce::File& library)
{
    std::set<std::string> needed;
    juce::ChildProcess readelf;
    if (! readelf.start (juce::StringArray { QUILLON_READELF, "-d", library.getFullPathName() }, juce::ChildProcess::wantStdOut))
    {
        ADD_FAILURE() << "could not start " << QUILLON_READELF;
        return needed;
    }
    for (const auto& line : juce::StringArray::fromLines (readelf.readAllProcessOutput()))
        if (line.contains ("(NEEDED)"))
            needed.insert (line.fromFirstOccurrenceOf ("[", false, false).upToFirstOccurrenceOf ("]", false, false).toStdString());
    return needed;
}
} // namespace

TEST (PluginExports, EachLibraryExportsOnlyItsEntryPointsAndCarriesItsOwnRuntime)
{
    struct Case
    {
        juce::File library;
        std::set<std::string> entryPoints;
    };
    for (const auto& c : { Case { quillon::test::builtLibrary(), { "GetPluginFactory", "ModuleEntry", "ModuleExit" } },
                           // The LV2 plug-in's and its editor's descriptors.
                           Case { juce::File (QUILLON_LV2_LIBRARY), { "lv2_descriptor", "lv2ui_descriptor" } } })
    {
        SCOPED_TRACE (c.library.getFullPathName());
        const auto symbols = definedDynamicSymbols (c.library);
        EXPECT_EQ (symbols.functions, c.entryPoints);
        std::string others;
        for (const auto& name : symbols.others)
            others += " " + name;
        EXPECT_EQ (others, "") << "other exported symbols";

        // The C++ runtime is linked in: the library needs only system libraries.
        const auto needed = neededLibraries (c.library);
        EXPECT_FALSE (needed.empty());
        for (const auto& name : needed)
            EXPECT_TRUE (name.rfind ("libstdc++", 0) != 0 && name.rfind ("libgcc_s", 0) != 0) << name;
    }
}
