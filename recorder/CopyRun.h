#pragma once

#include "platform/AlwaysInline.h"

#include <juce_audio_basics/juce_audio_basics.h>

#if defined(__x86_64__) || defined(_M_X64)
#include <xmmintrin.h>
#endif

namespace quillon
{
// Copies a run of samples into the recorder's queue. A short block's run is copied here, eight
// samples at a time: a library call costs as much as such a copy.
QUILLON_ALWAYS_INLINE void copyRun (float* dest, const float* source, int n) noexcept
{
#if defined(__x86_64__) || defined(_M_X64)
    if (n <= 128)
    {
        int k = 0;
        for (; k + 8 <= n; k += 8)
        {
            const __m128 a = _mm_loadu_ps (source + k), b = _mm_loadu_ps (source + k + 4);
            _mm_storeu_ps (dest + k, a);
            _mm_storeu_ps (dest + k + 4, b);
        }
        if (k + 4 <= n)
        {
            _mm_storeu_ps (dest + k, _mm_loadu_ps (source + k));
            k += 4;
        }
        for (; k < n; ++k)
            dest[k] = source[k];
        return;
    }
#endif
    juce::FloatVectorOperations::copy (dest, source, n);
}
} // namespace quillon
