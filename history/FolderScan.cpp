/*
 * Turns the WAV files of a recording folder into runs of continuous audio. Listed files go one by
 * one through placeSegment, which reads the header and settles a start time from the stamp, the
 * name or the modification time, in that order of preference. joinIntoRuns then sorts all placed
 * files by that time and chains them: stamped files by exact frame counts, unstamped ones by clock
 * time within a tolerance. Nothing is kept between calls, and the order of the listing matters
 * only for files that tie in both time and name.
 */
#include "history/FolderScan.h"
#include "history/WavLayout.h"
#include "recorder/RetentionPass.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace quillon
{
namespace
{
// "yyyy-mm-dd" of a stamp as the local midnight starting that day (ms since 1970).
std::optional<double> localMidnightOf (const juce::String& date)
{
    const auto parts = juce::StringArray::fromTokens (date, "-:/ ", {});
    if (parts.size() != 3 || ! parts[0].containsOnly ("0123456789") || ! parts[1].containsOnly ("0123456789")
        || ! parts[2].containsOnly ("0123456789"))
        return std::nullopt;
    // An empty part passes containsOnly, but it reads as 0 and fails the range check below.
    const int year = parts[0].getIntValue(), month = parts[1].getIntValue(), day = parts[2].getIntValue();
    if (year < 1970 || year > 9999 || month < 1 || month > 12 || day < 1 || day > 31)
        return std::nullopt;
    // juce::Time counts months from 0; the last argument makes it local time.
    return (double) juce::Time (year, month - 1, day, 0, 0, 0, 0, true).toMilliseconds();
}

// Needs 64 bits: 48000 Hz gives 4,147,200,000 frames.
juce::int64 framesPerDay (double sampleRate) { return (juce::int64) std::llround (sampleRate * 86400.0); }

// `before` must be the last file of its run, since only its end is compared with the start of
// `next`.
bool continuesStamped (const PlacedSegment& before, const PlacedSegment& next)
{
    if (before.originatorReference.isEmpty() || before.originatorReference != next.originatorReference
        || before.sampleRate != next.sampleRate || before.numChannels != next.numChannels)
        return false;
    // A run that passes midnight starts counting again at the new day's midnight.
    const auto day = framesPerDay (before.sampleRate);
    // At 48000 Hz, a file at 4,147,000,000 with 480,000 frames expects 4,147,480,000 next, or
    // 280,000 when counted from the new midnight.
    const auto expected = before.timeReference + before.segment.frames;
    return next.timeReference == expected || (day > 0 && next.timeReference == expected - day);
}

bool continuesUnstamped (const HistoryRun& run, const PlacedSegment& next)
{
    // An empty reference marks an unstamped run, because placeSegment stamps only files that have
    // one. The difference is taken without its sign, so a small overlap joins as well as a small
    // gap.
    return run.originatorReference.isEmpty() && ! next.segment.stamped && run.sampleRate == next.sampleRate
        && run.numChannels == next.numChannels
        && std::abs (run.clockMsAt (run.frames) - next.startMs) <= unstampedJoinToleranceMs;
}
} // namespace

std::vector<ListedFile> listSegmentFiles (const juce::File& folder)
{
    std::vector<ListedFile> files;
    if (folder == juce::File())
        return files;
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, segmentWildcard, juce::File::findFiles))
    {
        const auto file = entry.getFile();
        // The wildcard only narrows the listing; this test decides which files are ours.
        if (isOwnSegmentName (file.getFileName()))
            files.push_back ({ file, entry.getFileSize(), entry.getModificationTime().toMilliseconds() });
    }
    return files;
}

std::optional<double> timeInSegmentName (const juce::String& fileName)
{
    // Quillon_YYYYMMDD_HHMMSS, then the extension or " (n)".
    const auto stamp = fileName.fromFirstOccurrenceOf ("Quillon_", false, false);
    // The length is checked first, so that the fixed positions used here and below exist. A name
    // without the prefix leaves an empty stamp and stops here too.
    if (stamp.length() < 15 || stamp[8] != '_' || ! stamp.substring (0, 8).containsOnly ("0123456789")
        || ! stamp.substring (9, 15).containsOnly ("0123456789"))
        return std::nullopt;
    // What may follow: the extension, or the number that makes a name taken within the same
    // second unique ("(2)", with or without a space before it), then the extension.
    auto rest = stamp.substring (15).trimStart();
    // "(2).wav" becomes ".wav"; an opening bracket that is never closed leaves nothing and is
    // refused below.
    if (rest.startsWithChar ('('))
        rest = rest.fromFirstOccurrenceOf (")", false, false);
    if (! rest.equalsIgnoreCase (".wav"))
        return std::nullopt;
    const int year = stamp.substring (0, 4).getIntValue(), month = stamp.substring (4, 6).getIntValue(),
              day = stamp.substring (6, 8).getIntValue(), hours = stamp.substring (9, 11).getIntValue(),
              minutes = stamp.substring (11, 13).getIntValue(), seconds = stamp.substring (13, 15).getIntValue();
    // Second 60 is let through, as a clock may show it for a leap second.
    if (year < 1970 || month < 1 || month > 12 || day < 1 || day > 31 || hours > 23 || minutes > 59 || seconds > 60)
        return std::nullopt;
    return (double) juce::Time (year, month - 1, day, hours, minutes, seconds, 0, true).toMilliseconds();
}

std::optional<PlacedSegment> placeSegment (const ListedFile& listed)
{
    const auto layout = readWavLayout (listed.file);
    if (! layout || layout->frames <= 0)
        return std::nullopt;

    PlacedSegment placed;
    auto& segment = placed.segment;
    segment.file = listed.file;
    segment.frames = layout->frames;
    segment.dataOffset = layout->dataOffset;
    segment.bitsPerSample = layout->bitsPerSample;
    segment.isFloat = layout->isFloat;
    segment.fileBytes = listed.bytes;
    segment.modifiedMs = listed.modifiedMs;
    placed.sampleRate = layout->sampleRate;
    placed.numChannels = layout->numChannels;

    const auto midnight = localMidnightOf (layout->originationDate);
    // The stamp counts only when all of these hold; otherwise the file is placed as unstamped, by
    // its name, or by taking its modification time as the moment its last frame was written.
    if (layout->hasBext && layout->originator == "Quillon" && layout->originatorReference.isNotEmpty() && midnight
        && layout->timeReference >= 0)
    {
        segment.stamped = true;
        placed.originatorReference = layout->originatorReference;
        placed.timeReference = layout->timeReference;
        // A time reference of 172,800,000 at 48000 Hz is 3,600,000 ms after midnight.
        placed.startMs = *midnight + 1000.0 * (double) layout->timeReference / layout->sampleRate;
    }
    else if (const auto named = timeInSegmentName (listed.file.getFileName()))
        placed.startMs = *named;
    else
        placed.startMs = (double) listed.modifiedMs - 1000.0 * (double) layout->frames / layout->sampleRate;
    return placed;
}

// Works in two passes: the first assigns each file a run and a position in it, the second copies
// the segments into their runs.
std::vector<HistoryRun> joinIntoRuns (const std::vector<PlacedSegment>& placed)
{
    // Files named within one second were opened in the order of their bracketed numbers.
    const auto nameOrder = [] (const PlacedSegment& p) {
        const auto name = p.segment.file.getFileNameWithoutExtension();
        const bool numbered = name.endsWithChar (')') && name.containsChar ('(');
        // A name without a number counts as 1, so it sorts before "(2)", and "(10)" sorts after
        // "(2)", which comparing the text would not give.
        return std::make_pair (numbered ? name.upToLastOccurrenceOf ("(", false, false).trimEnd() : name,
                               numbered ? name.fromLastOccurrenceOf ("(", false, false).getIntValue() : 1);
    };
    // Pointers sorted, not the files themselves: a few thousand of them on each scan.
    std::vector<const PlacedSegment*> order (placed.size());
    for (size_t i = 0; i < placed.size(); ++i)
        order[i] = &placed[i];
    std::stable_sort (order.begin(), order.end(), [&] (const PlacedSegment* a, const PlacedSegment* b) {
        // Names are taken apart only when start times are equal.
        return a->startMs != b->startMs ? a->startMs < b->startMs : nameOrder (*a) < nameOrder (*b);
    });

    // Which run each file continues, and where in it it starts; the runs' segments are filled
    // after, each list made once at its size.
    std::vector<HistoryRun> runs;
    std::vector<const PlacedSegment*> lastOfRun; // the placed file each run ends with
    std::vector<int> runOf (order.size()), segmentsOf;
    std::vector<juce::int64> firstFrameOf (order.size());
    std::map<juce::String, int> stampedRuns; // the newest run of each originator reference
    for (size_t i = 0; i < order.size(); ++i)
    {
        const auto& next = *order[i];
        int joined = -1;
        if (next.segment.stamped)
        {
            // Only the newest run of a reference can be continued; after a gap, the new run takes
            // its place in the map.
            const auto found = stampedRuns.find (next.originatorReference);
            if (found != stampedRuns.end() && continuesStamped (*lastOfRun[(size_t) found->second], next))
                joined = found->second;
        }
        else
        {
            // Unstamped runs longer than this are not looked for: at worst one is split.
            constexpr double longestUnstampedRunMs = 2.0 * 86400000.0;
            // Newest run first, so of several that would fit, the latest started wins.
            for (int r = (int) runs.size() - 1; r >= 0 && joined < 0; --r)
            {
                if (continuesUnstamped (runs[(size_t) r], next))
                    joined = r;
                // Runs are created in order of start time, so all those before this one start at
                // least as early and can be skipped as well.
                if (runs[(size_t) r].startMs < next.startMs - longestUnstampedRunMs)
                    break;
            }
        }
        if (joined < 0)
        {
            HistoryRun run;
            run.sampleRate = next.sampleRate;
            run.numChannels = next.numChannels;
            run.startMs = next.startMs;
            run.originatorReference = next.originatorReference;
            runs.push_back (std::move (run));
            lastOfRun.push_back (&next);
            segmentsOf.push_back (0);
            joined = (int) runs.size() - 1;
        }
        if (next.segment.stamped)
        {
            if (const auto found = stampedRuns.find (next.originatorReference); found != stampedRuns.end())
                found->second = joined;
            else
                stampedRuns.emplace (next.originatorReference, joined);
        }
        // Taken only now, because adding a run above may move the whole vector.
        auto& run = runs[(size_t) joined];
        runOf[i] = joined;
        // Read before the file's own frames are added: a file joining a run of 480,000 frames
        // starts at frame 480,000.
        firstFrameOf[i] = run.frames;
        run.frames += next.segment.frames;
        lastOfRun[(size_t) joined] = &next;
        ++segmentsOf[(size_t) joined];
    }

    for (size_t r = 0; r < runs.size(); ++r)
        runs[r].segments.reserve ((size_t) segmentsOf[r]);
    // Going through the sorted order again keeps each run's segments in sequence.
    for (size_t i = 0; i < order.size(); ++i)
    {
        auto& segments = runs[(size_t) runOf[i]].segments;
        segments.push_back (order[i]->segment);
        // Set on the copy; the caller's placed files stay as they were.
        segments.back().firstFrame = firstFrameOf[i];
    }
    return runs;
}
} // namespace quillon
