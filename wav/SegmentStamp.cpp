#include "wav/SegmentStamp.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <initializer_list>

namespace quillon
{
namespace
{
juce::Time localMidnight (int year, int month, int day)
{
    return juce::Time (year, month, day, 0, 0, 0, 0, true); // days beyond the month's are normalised
}

// Whole numbers of the given widths in decimal digits, separated by `separator`: "2026-12-21",
// "13:05:09".
bool parseFields (const juce::String& text, juce::juce_wchar separator, std::initializer_list<int> widths, int* fields)
{
    int at = 0;
    for (const int width : widths)
    {
        if (at > 0 && text[at++] != separator)
            return false;
        const auto part = text.substring (at, at + width);
        if (part.length() != width || ! part.containsOnly ("0123456789"))
            return false;
        *fields++ = part.getIntValue();
        at += width;
    }
    return at == text.length();
}
} // namespace

juce::String newRunId() { return juce::Uuid().toString(); }

juce::int64 framesSinceLocalMidnight (juce::Time moment, double sampleRate)
{
    const auto midnight = localMidnight (moment.getYear(), moment.getMonth(), moment.getDayOfMonth());
    const auto ms = (double) (moment.toMilliseconds() - midnight.toMilliseconds());
    return (juce::int64) std::floor (ms * sampleRate / 1000.0);
}

juce::StringPairArray stampMetadata (const SegmentStamp& stamp)
{
    return juce::WavAudioFormat::createBWAVMetadata ({}, stampOriginator, stamp.runId, stamp.firstFrame,
                                                     stamp.timeReference, {});
}

std::optional<SegmentStamp> readStamp (const juce::StringPairArray& metadata)
{
    if (metadata.getValue (juce::WavAudioFormat::bwavOriginator, {}) != stampOriginator)
        return std::nullopt;

    int date[3], time[3];
    const auto runId = metadata.getValue (juce::WavAudioFormat::bwavOriginatorRef, {});
    const auto reference = metadata.getValue (juce::WavAudioFormat::bwavTimeReference, {});
    if (runId.isEmpty() || reference.isEmpty() || ! reference.containsOnly ("0123456789")
        || ! parseFields (metadata.getValue (juce::WavAudioFormat::bwavOriginationDate, {}), '-', { 4, 2, 2 }, date)
        || ! parseFields (metadata.getValue (juce::WavAudioFormat::bwavOriginationTime, {}), ':', { 2, 2, 2 }, time))
        return std::nullopt;
    if (date[1] < 1 || date[1] > 12 || date[2] < 1 || date[2] > 31 || time[0] > 23 || time[1] > 59 || time[2] > 59)
        return std::nullopt;

    SegmentStamp stamp;
    stamp.runId = runId;
    stamp.firstFrame = juce::Time (date[0], date[1] - 1, date[2], time[0], time[1], time[2], 0, true);
    stamp.timeReference = reference.getLargeIntValue();
    return stamp;
}

std::optional<juce::Time> preciseFirstFrame (const SegmentStamp& stamp, double sampleRate)
{
    if (! (sampleRate > 0.0))
        return std::nullopt;
    const double seconds = (double) stamp.timeReference / sampleRate;
    const auto stated = stamp.firstFrame;
    // Milliseconds from the frames in one division of whole numbers (exact in a double): a time
    // reference made from a whole millisecond gives that millisecond back, where going through
    // seconds first can land a hair below it.
    const auto whole = (juce::int64) std::floor ((double) stamp.timeReference * 1000.0 / sampleRate);
    const auto days = (int) std::floor (seconds / 86400.0);

    // The run began `days` days before (one more or fewer where a day had 23 or 25 hours); the
    // stated time is the precise one cut to whole seconds.
    std::optional<juce::Time> best;
    for (int k = days - 1; k <= days + 1; ++k)
    {
        const auto midnight = localMidnight (stated.getYear(), stated.getMonth(), stated.getDayOfMonth() - k);
        // In whole milliseconds: a RelativeTime holds seconds as a double and cuts its way back.
        const juce::Time candidate (midnight.toMilliseconds() + whole);
        const auto off = std::abs ((candidate - stated).inMilliseconds());
        if (off < 2000 && (! best || off < std::abs ((*best - stated).inMilliseconds())))
            best = candidate;
    }
    return best;
}
} // namespace quillon
