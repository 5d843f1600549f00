#pragma once

#include "editor/ViewMapping.h"
#include "plugin/LoopAccess.h"

namespace quillon
{
// Upper and lower values per pixel column; the second lane's only in stereo view.
struct ColumnBuffers
{
    float* top = nullptr;
    float* bottom = nullptr;
    float* top2 = nullptr;
    float* bottom2 = nullptr;
};

// Fills one entry per column, left to right, from the raw frames where a column covers fewer
// than a peak block's frames and from the peak blocks otherwise; every column includes the zero
// line. Stops at the first column that starts at or past the extent and returns how many it
// filled (at most map.width).
int scanColumns (const quillon::ColumnSource& source, const ViewMapping& map, bool stereo, ColumnBuffers out) noexcept;

// The same for the columns [first, end) only, leaving the others as they are; stops at the extent
// too and returns the column it stopped at.
int scanColumns (const quillon::ColumnSource& source, const ViewMapping& map, bool stereo, ColumnBuffers out,
                 int first, int end) noexcept;
} // namespace quillon
