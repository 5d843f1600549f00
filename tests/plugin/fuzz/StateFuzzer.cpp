// libFuzzer target: any bytes restored as a state blob, then the blob saved from what they left.
// Besides the sanitizers' findings it checks that a saved blob restores to itself: saving what a
// restore of it left gives the same bytes again.
#include "plugin/QuillonProcessor.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>

using namespace quillon;

namespace
{
// One processor for the whole run, as a host that restores one state after another. There is no
// message loop here, so the loop length is never rebuilt: the posted part of a restore only
// calls setDuration, which the engine tests cover.
std::unique_ptr<QuillonProcessor> processor;

juce::MemoryBlock save()
{
    juce::MemoryBlock blob;
    processor->getStateInformation (blob);
    return blob;
}
juce::String describe (const juce::MemoryBlock& blob)
{
    return juce::ValueTree::readFromData (blob.getData(), blob.getSize()).toXmlString();
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    processor = std::make_unique<QuillonProcessor>();
    // Only this thread runs the processor's code: the disk thread's timed turns would add
    // coverage at moments that differ from run to run (so a fixed seed would not give a fixed
    // run), and its retention pass would delete old "Quillon*.wav" files in whatever folder a
    // restored blob names. Restores only hand the folder to the stopped recorder.
    processor->recorder.stopThread (3000);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    if (size > (std::size_t) std::numeric_limits<int>::max())
        return -1;

    processor->setStateInformation (data, (int) size);
    const auto saved = save();

    processor->setStateInformation (saved.getData(), (int) saved.getSize());
    const auto again = save();
    if (again != saved)
    {
        std::fprintf (stderr, "saved:\n%s\nsaved after restoring that:\n%s\n", describe (saved).toRawUTF8(),
                      describe (again).toRawUTF8());
        std::abort();
    }
    return 0;
}
