#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#if defined(__x86_64__) || defined(_M_X64)
#include <xmmintrin.h>
#endif

namespace quillon
{
// Copies a run of samples into the recorder's queue. A short block's run is copied here, four
// samples at a time: a library call costs as much as such a copy.
inline void copyRun (float* dest, const float* source, int n) noexcept
{
#if defined(__x86_64__) || defined(_M_X64)
    if (n <= 128)
    {
        int k = 0;
        for (; k + 4 <= n; k += 4)
            _mm_storeu_ps (dest + k, _mm_loadu_ps (source + k));
        for (; k < n; ++k)
            dest[k] = source[k];
        return;
    }
#endif
    juce::FloatVectorOperations::copy (dest, source, n);
}
} // namespace quillon
