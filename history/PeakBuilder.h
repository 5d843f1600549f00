#pragma once

#include "history/Timeline.h"

#include <functional>

namespace quillon
{
class SegmentPeaks;

// Reads a segment's frames from its file (never more than it held at the scan) into `peaks`, a
// large piece at a time, and finishes them. False when `shouldStop` said so between pieces (the
// peaks are then left unfinished) or the file no longer holds its frames (the peaks are finished
// with what was read).
bool buildPeaksFromFile (const HistorySegment& segment, int numChannels, SegmentPeaks& peaks,
                         const std::function<bool()>& shouldStop);
} // namespace quillon
