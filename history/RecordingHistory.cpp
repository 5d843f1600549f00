#include "history/RecordingHistory.h"
#include "history/FolderScan.h"
#include "history/PeakBuilder.h"
#include "history/PeakCache.h"
#include "history/SegmentPeaks.h"
#include "platform/UserFolders.h"
#include "recorder/DiskRecorder.h"

#include <map>
#include <mutex>
#include <unordered_map>

namespace quillon
{
namespace
{
// While the overview is built, a snapshot with the progress so far is published this often.
constexpr juce::uint32 progressPublishMs = 100;
// The cache is brought up to date at least this often while files are read.
constexpr juce::uint32 cacheAppendMs = 2000;
// Audio fed to the open segment's peaks between two steps of the change counter.
constexpr double liveChangeSeconds = 0.1;
// The cache file is written anew when it holds more than this many records per file still shown.
constexpr int cacheRecordsPerFile = 2;
} // namespace

struct RecordingHistory::Worker : public juce::Thread
{
    Worker (RecordingHistory& o, std::function<juce::File()> f, juce::File c)
        : juce::Thread ("Quillon history"), owner (o), folderSource (std::move (f)), cacheFolder (std::move (c))
    {
    }

    struct NameHash
    {
        size_t operator() (const juce::String& s) const noexcept { return (size_t) s.hashCode64(); }
    };

    // What is known of one listed file, kept between scans.
    struct Known
    {
        juce::int64 bytes = 0, modifiedMs = 0;
        std::optional<PlacedSegment> placed; // nothing: a file the history cannot show
        std::shared_ptr<SegmentPeaks> peaks;
        bool cached = false;
    };
    using KnownFiles = std::unordered_map<juce::String, Known, NameHash>;

    void run() override
    {
        while (! threadShouldExit())
        {
            const bool watched = watchers.load() > 0;
            if (watched || scanRequested.exchange (false))
            {
                scanRequested = false;
                scan();
                lastScanMs = juce::Time::getMillisecondCounter();
                loadFineLevels();
                if (watched)
                    buildMissingPeaks();
            }
            else
                adoptClosedSegments();
            storeInCache();

            if (threadShouldExit())
                break;
            if (watchers.load() > 0)
            {
                const auto since = juce::Time::getMillisecondCounter() - lastScanMs;
                if (since < (juce::uint32) rescanMs && ! scanRequested.load())
                    wait ((int) ((juce::uint32) rescanMs - since));
            }
            else if (! scanRequested.load())
                wait (-1);
        }
        // What was built before the history went is kept for next time.
        storeInCache();
    }

    void useFolder (const juce::File& folder)
    {
        if (folder == currentFolder && cache != nullptr)
            return;
        currentFolder = folder;
        known.clear();
        cache = std::make_unique<PeakCache> (cacheFolder, folder);
        cacheNeedsRewrite = false;
        pendingFine = cache->load();

        // What the folder held last time goes out at once, before anything else is done; the
        // listing that follows confirms it (a file gone since leaves with it, and reading one
        // meanwhile fails cleanly).
        if (! pendingFine.empty())
        {
            // Lent to the join and given back: the entries are needed again below.
            std::vector<PlacedSegment> placed;
            placed.reserve (pendingFine.size());
            for (auto& entry : pendingFine)
                placed.push_back (std::move (entry.placed));
            auto timeline = std::make_shared<HistoryTimeline>();
            timeline->folder = currentFolder;
            timeline->runs = joinIntoRuns (placed);
            for (size_t i = 0; i < placed.size(); ++i)
                pendingFine[i].placed = std::move (placed[i]);
            publish (std::move (timeline));
            // A view waiting for it may be on this core: it draws first, the listing comes after.
            juce::Thread::yield();
        }

        known.reserve (pendingFine.size());
        for (const auto& entry : pendingFine)
        {
            const auto& placed = entry.placed;
            Known k;
            k.bytes = placed.segment.fileBytes;
            k.modifiedMs = placed.segment.modifiedMs;
            k.peaks = std::const_pointer_cast<SegmentPeaks> (placed.segment.peaks);
            k.cached = true;
            k.placed = placed;
            known.insert_or_assign (placed.segment.file.getFileName(), std::move (k));
        }
        cacheNeedsRewrite = cache->recordsLoaded() > cacheRecordsPerFile * (int) known.size() + 16;
    }

    // The finest level of what the index held, after the first snapshot went out: a view of the
    // whole timeline needs only the coarse ones. A file whose level cannot be read is read again.
    void loadFineLevels()
    {
        if (pendingFine.empty())
            return;
        std::vector<PeakCache::Entry> current;
        for (auto& entry : pendingFine)
        {
            const auto k = known.find (entry.placed.segment.file.getFileName());
            if (k != known.end() && k->second.peaks == entry.placed.segment.peaks)
                current.push_back (std::move (entry));
        }
        pendingFine.clear();
        const auto loaded = cache->loadFine (current);
        for (size_t i = 0; i < current.size(); ++i)
            if (! loaded[i])
                if (const auto k = known.find (current[i].placed.segment.file.getFileName()); k != known.end())
                    k->second.bytes = -1;
        owner.changes.fetch_add (1, std::memory_order_release);
    }

    // The peaks a segment the recorder wrote got while it was written, when they cover the file.
    std::shared_ptr<SegmentPeaks> peaksFedFor (const juce::String& name, const PlacedSegment& placed, bool& live)
    {
        const std::lock_guard lock (liveLock);
        if (liveFile != juce::File() && liveFile.getFileName() == name)
        {
            live = true;
            return livePeaks;
        }
        const auto fed = closedFeeds.find (name);
        if (fed == closedFeeds.end())
            return nullptr;
        auto peaks = fed->second;
        closedFeeds.erase (fed);
        const bool covers = peaks->isFinished() && peaks->framesKnown() == placed.segment.frames
            && placed.numChannels == peaks->getNumChannels();
        return covers ? peaks : nullptr;
    }

    void scan()
    {
        useFolder (folderSource());
        KnownFiles seen;
        std::vector<PlacedSegment> placed;
        juce::File open;
        int skipped = 0;
        for (const auto& listed : listSegmentFiles (currentFolder))
        {
            const auto name = listed.file.getFileName();
            auto k = known.find (name);
            bool live = false;
            Known entry;
            if (k != known.end() && k->second.bytes == listed.bytes && k->second.modifiedMs == listed.modifiedMs
                && ! isLiveFile (name))
                entry = std::move (k->second);
            else
            {
                entry.bytes = listed.bytes;
                entry.modifiedMs = listed.modifiedMs;
                entry.placed = placeSegment (listed);
                if (entry.placed)
                {
                    entry.peaks = peaksFedFor (name, *entry.placed, live);
                    if (entry.peaks == nullptr)
                        entry.peaks = std::make_shared<SegmentPeaks> (entry.placed->numChannels,
                                                                      entry.placed->segment.frames);
                }
            }
            if (entry.placed)
            {
                auto p = *entry.placed;
                p.segment.peaks = entry.peaks;
                placed.push_back (std::move (p));
                if (live)
                    open = listed.file;
            }
            else
                ++skipped;
            seen.insert_or_assign (name, std::move (entry));
        }
        known = std::move (seen);
        {
            // Fed peaks of files this scan did not find (deleted for holding no frames) go too.
            const std::lock_guard lock (liveLock);
            for (auto fed = closedFeeds.begin(); fed != closedFeeds.end();)
                fed = known.count (fed->first) == 0 ? closedFeeds.erase (fed) : std::next (fed);
        }

        auto timeline = std::make_shared<HistoryTimeline>();
        timeline->folder = currentFolder;
        timeline->runs = joinIntoRuns (std::move (placed));
        timeline->skippedFiles = skipped;
        for (auto& run : timeline->runs)
            run.live = open != juce::File() && run.segments.back().file == open;
        publish (std::move (timeline));
    }

    bool isLiveFile (const juce::String& name)
    {
        const std::lock_guard lock (liveLock);
        return liveFile != juce::File() && liveFile.getFileName() == name;
    }

    static float progressOf (const HistoryTimeline& timeline)
    {
        double total = 0.0, done = 0.0;
        for (const auto& run : timeline.runs)
            for (const auto& segment : run.segments)
            {
                total += (double) segment.frames;
                // The open file's peaks are fed as it grows: nothing of it is left to read.
                if (run.live && &segment == &run.segments.back())
                    done += (double) segment.frames;
                else if (segment.peaks != nullptr)
                    done += (double) juce::jmin (segment.frames, segment.peaks->framesKnown());
            }
        return total > 0.0 ? (float) (done / total) : 1.0f;
    }

    void publish (std::shared_ptr<HistoryTimeline> timeline)
    {
        timeline->overviewProgress = progressOf (*timeline);
        timeline->filesRead = filesRead.load();
        timeline->generation = ++generation;
        std::shared_ptr<const HistoryTimeline> replaced (std::move (timeline));
        {
            const std::lock_guard lock (publishLock);
            published.swap (replaced);
        }
        // The snapshot it replaces goes here, outside the lock, if this held it last: a reader
        // never waits for its files to be let go.
        replaced.reset();
        lastPublishMs = juce::Time::getMillisecondCounter();
        owner.changes.fetch_add (1, std::memory_order_release);
    }

    std::shared_ptr<const HistoryTimeline> latest() const
    {
        const std::lock_guard lock (publishLock);
        return published;
    }

    void republishProgress()
    {
        auto copy = std::make_shared<HistoryTimeline> (*latest());
        publish (std::move (copy));
    }

    bool shouldStopBuilding() const { return threadShouldExit() || scanRequested.load() || watchers.load() == 0; }

    // Reads the files whose peaks are missing, newest first, until a scan is due: on this thread
    // and on a helper, which takes every other file, so reading and measuring overlap.
    void buildMissingPeaks()
    {
        const auto timeline = latest();
        std::vector<std::pair<const HistorySegment*, int>> jobs; // segment, channels
        for (auto run = timeline->runs.rbegin(); run != timeline->runs.rend(); ++run)
            for (auto segment = run->segments.rbegin(); segment != run->segments.rend(); ++segment)
            {
                const bool growing = run->live && &*segment == &run->segments.back();
                if (! growing && segment->peaks != nullptr && ! segment->peaks->isFinished())
                    jobs.emplace_back (&*segment, run->numChannels);
            }

        std::atomic<size_t> next { 0 };
        // One file after another until none is left or a scan is due; false when none was taken.
        const auto buildNext = [&] {
            const auto i = next.fetch_add (1);
            if (i >= jobs.size() || shouldStopBuilding()
                || juce::Time::getMillisecondCounter() - lastScanMs > (juce::uint32) rescanMs)
                return false;
            auto peaks = std::const_pointer_cast<SegmentPeaks> (jobs[i].first->peaks);
            filesRead.fetch_add (1);
            if (buildPeaksFromFile (*jobs[i].first, jobs[i].second, *peaks, [this] { return shouldStopBuilding(); }))
                owner.changes.fetch_add (1, std::memory_order_release);
            return true;
        };

        std::unique_ptr<Helper> helper;
        if (jobs.size() > 1)
        {
            helper = std::make_unique<Helper> ([&] {
                while (buildNext())
                {
                }
            });
            helper->startThread (juce::Thread::Priority::low);
        }
        while (buildNext())
        {
            if (juce::Time::getMillisecondCounter() - lastPublishMs >= progressPublishMs)
                republishProgress();
            if (juce::Time::getMillisecondCounter() - lastCacheMs >= cacheAppendMs)
                storeInCache();
        }
        if (helper != nullptr)
            helper->waitForThreadToExit (-1);
        finishBuildPass();
    }

    struct Helper : public juce::Thread
    {
        explicit Helper (std::function<void()> w) : juce::Thread ("Quillon peaks"), work (std::move (w)) {}
        void run() override { work(); }
        std::function<void()> work;
    };

    void finishBuildPass()
    {
        if (progressOf (*latest()) != latest()->overviewProgress || filesRead.load() != latest()->filesRead)
            republishProgress();
    }

    // Files the recorder finished while nobody watched: their fed peaks go into the cache now,
    // so a later look reads nothing.
    void adoptClosedSegments()
    {
        {
            const std::lock_guard lock (liveLock);
            if (closedFeeds.empty())
                return;
        }
        scan();
    }

    void storeInCache()
    {
        lastCacheMs = juce::Time::getMillisecondCounter();
        if (cache == nullptr)
            return;
        std::vector<PlacedSegment> fresh, all;
        std::vector<Known*> storing;
        for (auto& [name, k] : known)
        {
            // Whole peaks only: not a file that shrank while it was read, nor the open one.
            if (! k.placed || k.peaks == nullptr || ! k.peaks->isFinished()
                || k.peaks->framesKnown() != k.placed->segment.frames || isLiveFile (name))
                continue;
            auto p = *k.placed;
            p.segment.peaks = k.peaks;
            if (! k.cached)
            {
                fresh.push_back (p);
                storing.push_back (&k);
            }
            if (cacheNeedsRewrite)
                all.push_back (std::move (p));
        }
        const bool stored = cacheNeedsRewrite ? cache->rewrite (all) : cache->append (fresh);
        if (! stored)
            return;
        cacheNeedsRewrite = false;
        // Just what went in: the helper may have finished more meanwhile.
        for (auto* k : storing)
            k->cached = true;
    }

    RecordingHistory& owner;
    const std::function<juce::File()> folderSource;
    const juce::File cacheFolder;

    std::atomic<int> watchers { 0 };
    std::atomic<bool> scanRequested { false };

    // The history thread's own.
    juce::File currentFolder;
    std::unique_ptr<PeakCache> cache;
    bool cacheNeedsRewrite = false;
    KnownFiles known;
    std::vector<PeakCache::Entry> pendingFine;
    juce::uint32 lastScanMs = 0, lastPublishMs = 0, lastCacheMs = 0;
    std::atomic<int> filesRead { 0 };

    // Held only to copy or swap the pointer.
    mutable std::mutex publishLock;
    std::shared_ptr<const HistoryTimeline> published = std::make_shared<HistoryTimeline>();
    juce::uint64 generation = 0; // the history thread's own

    // The recorder's open segment and the ones it finished since the last scan: the disk thread
    // writes these, the history thread takes them.
    std::mutex liveLock;
    juce::File liveFile;
    std::shared_ptr<SegmentPeaks> livePeaks;
    std::map<juce::String, std::shared_ptr<SegmentPeaks>> closedFeeds;

    // The disk thread's own.
    SegmentPeaks* feeding = nullptr;
    juce::int64 framesSinceChange = 0, framesPerChange = 4800;
};

juce::File historyCacheFolder()
{
    const auto folder = platform::userCacheFolder();
    return folder == juce::File() ? juce::File() : folder.getChildFile ("Quillon").getChildFile ("history");
}

RecordingHistory::RecordingHistory (std::function<juce::File()> folder, juce::File cacheFolder)
    : worker (std::make_unique<Worker> (*this, std::move (folder), std::move (cacheFolder)))
{
    worker->startThread (juce::Thread::Priority::low);
}

RecordingHistory::~RecordingHistory()
{
    worker->signalThreadShouldExit();
    worker->notify();
    worker->stopThread (3000);
}

RecordingHistory::Watch::Watch (RecordingHistory& h) : history (h)
{
    history.worker->watchers.fetch_add (1);
    history.worker->notify();
}

RecordingHistory::Watch::~Watch()
{
    history.worker->watchers.fetch_sub (1);
}

std::shared_ptr<const HistoryTimeline> RecordingHistory::snapshot() const
{
    return worker->latest();
}

void RecordingHistory::rescan()
{
    worker->scanRequested = true;
    worker->notify();
}

void RecordingHistory::segmentOpened (const juce::File& file, double sampleRate)
{
    auto peaks = std::make_shared<SegmentPeaks> (2, (juce::int64) (sampleRate * DiskRecorder::segmentSeconds) + 1);
    worker->feeding = peaks.get();
    worker->framesSinceChange = 0;
    worker->framesPerChange = juce::jmax ((juce::int64) 1, (juce::int64) (sampleRate * liveChangeSeconds));
    const std::lock_guard lock (worker->liveLock);
    worker->liveFile = file;
    worker->livePeaks = std::move (peaks);
}

void RecordingHistory::segmentFrames (const float* left, const float* right, int numFrames)
{
    if (worker->feeding == nullptr)
        return;
    const float* channels[] = { left, right };
    worker->feeding->add (channels, numFrames);
    worker->framesSinceChange += numFrames;
    if (worker->framesSinceChange >= worker->framesPerChange)
    {
        worker->framesSinceChange = 0;
        changes.fetch_add (1, std::memory_order_release);
    }
}

void RecordingHistory::segmentClosed (const juce::File& file)
{
    if (worker->feeding != nullptr)
        worker->feeding->finish();
    worker->feeding = nullptr;
    {
        const std::lock_guard lock (worker->liveLock);
        if (worker->livePeaks != nullptr && worker->liveFile == file)
            worker->closedFeeds.insert_or_assign (file.getFileName(), worker->livePeaks);
        worker->liveFile = juce::File();
        worker->livePeaks = nullptr;
    }
    changes.fetch_add (1, std::memory_order_release);
    worker->notify();
}
} // namespace quillon
