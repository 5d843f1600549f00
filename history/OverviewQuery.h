#pragma once

#include "history/Timeline.h"

namespace quillon
{
// Min and max of channel `channel` of run `run` for `columns` equal columns over the run's frames
// [first, end), into mins[columns] and maxs[columns]. Answers from the coarsest level whose
// buckets are no wider than a column (the base level for columns narrower than its buckets: a
// column then shows the bucket it falls in). A column whose peaks are not built yet, or that lies
// outside the run, reads NaN in both. Never reads a file: cheap enough for paint. Any thread.
void overviewColumns (const HistoryRun& run, int channel, juce::int64 first, juce::int64 end, int columns,
                      float* mins, float* maxs);
} // namespace quillon
