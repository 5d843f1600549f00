// What the built module puts into its host's symbol namespace, as the system's own tool reads the
// shared library's dynamic symbol table.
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
} // namespace

TEST (Vst3Exports, OnlyTheModuleEntryPointsAreExported)
{
    const auto symbols = definedDynamicSymbols (quillon::test::builtLibrary());
    EXPECT_EQ (symbols.functions, (std::set<std::string> { "GetPluginFactory", "ModuleEntry", "ModuleExit" }));
    std::string others;
    for (const auto& name : symbols.others)
        others += " " + name;
    EXPECT_EQ (others, "") << "other exported symbols";
}
