#pragma once

#include "editor/ViewMapping.h"

// The loop storage one paint reads, taken while the processor's storage lock is held.
struct ColumnSource
{
    const float* left = nullptr;
    const float* right = nullptr;
    const float* peaks = nullptr; // minL, maxL, minR, maxR per 256-frame block
    int numPeakBlocks = 0;
    int extent = 0;               // loop indices below it hold audio
};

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
int scanColumns (const ColumnSource& source, const ViewMapping& map, bool stereo, ColumnBuffers out) noexcept;
