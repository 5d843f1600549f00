/*
 * Builds the material for comparing a WAV writer with JUCE's own: a list of difficult float
 * samples, the file JUCE makes of given frames, and the place where two files part. The list comes
 * from fixed values and a fixed seed, so an index into it means the same sample on every run. The
 * functions share no state.
 */
#include "support/WavReference.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

namespace quillon::test
{
namespace
{
// Copies the bits instead of converting the number, so a NaN keeps its sign and payload.
float fromBits (juce::uint32 bits)
{
    float f;
    std::memcpy (&f, &bits, sizeof (f));
    return f;
}
} // namespace

std::vector<float> awkwardSamples()
{
    std::vector<float> s;
    for (const double step : { 1.0 / 32768.0, 1.0 / 8388608.0, 1.0 / 2147483648.0 })
        for (const double k : { 0.5, 1.5, 2.5, 100.5, -0.5, -1.5, -2.5, -100.5, 32766.5, -32767.5 })
        {
            // Each k is a half-integer of at most 16 significant bits and each step a power of
            // two, so the cast is exact and f sits right on a tie: 2.5 / 32768 is halfway between
            // 16-bit steps 2 and 3.
            const auto f = (float) (k * step);
            s.insert (s.end(), { f, std::nextafter (f, 2.0f), std::nextafter (f, -2.0f) });
        }
    s.insert (s.end(), { 1.0f, -1.0f, std::nextafter (1.0f, 0.0f), std::nextafter (-1.0f, 0.0f), std::nextafter (1.0f, 2.0f), std::nextafter (-1.0f, -2.0f), 1.5f, -1.5f, 1.0e30f, -1.0e30f, 0.0f, -0.0f, 1.0e-40f, -1.0e-40f, std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::max(), std::numeric_limits<float>::lowest() });
    for (const juce::uint32 nan : { 0x7fc00000u, 0xffc00000u, 0x7fc00001u, 0x7fc00007u, 0x7fffffffu, 0xffffffffu,
                                    0x7f800001u, 0xff812345u, 0x7fa00005u })
        s.push_back (fromBits (nan));
    juce::uint32 state = 12345;
    for (int i = 0; i < 5000; ++i)
    {
        state = state * 1664525u + 1013904223u;
        // A state of 2147483648 gives 0.5 * 2.5 - 1.25 = 0.
        s.push_back ((float) ((double) state / 4294967296.0 * 2.5 - 1.25));
    }
    return s;
}

juce::MemoryBlock frameworkFile (const juce::AudioBuffer<float>& frames, double rate, int bitDepth,
                                 const juce::StringPairArray& metadata)
{
    juce::MemoryBlock bytes;
    {
        auto* stream = new juce::MemoryOutputStream (bytes, false);
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (stream, rate, juce::AudioChannelSet::stereo(), bitDepth, metadata, 0));
        if (writer == nullptr)
        {
            // The writer takes over the stream only when it is created, so here it still has to be
            // deleted.
            delete stream;
            ADD_FAILURE() << "no framework writer for " << bitDepth << " bits";
            return {};
        }
        EXPECT_TRUE (writer->writeFromFloatArrays (frames.getArrayOfReadPointers(), 2, frames.getNumSamples()));
    }
    // Destroying the writer at the end of the block above also destroys its stream, which trims
    // the memory block to the bytes written; reading it earlier could give a wrong size.
    return bytes;
}

juce::int64 firstDifference (const juce::MemoryBlock& a, const juce::MemoryBlock& b)
{
    const auto n = juce::jmin (a.getSize(), b.getSize());
    for (size_t i = 0; i < n; ++i)
        if (a[i] != b[i])
            return (juce::int64) i;
    // Equal up to the shorter length: blocks of 44 and 48 bytes then differ at offset 44, two
    // empty ones give -1.
    return a.getSize() == b.getSize() ? -1 : (juce::int64) n;
}
} // namespace quillon::test
