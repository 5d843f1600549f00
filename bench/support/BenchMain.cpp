#include "support/UserFolderIsolation.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

int main (int argc, char** argv)
{
    // Whatever a benchmark records lands in a scratch HOME, never in the user's folders.
    const quillon::test::ScopedUserFolders userFolders ("quillon-bench-home");
    const juce::ScopedJuceInitialiser_GUI framework;
    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
