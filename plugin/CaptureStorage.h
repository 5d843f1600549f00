#pragma once

#include "platform/AlwaysInline.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>

#if defined(__x86_64__) || defined(_M_X64)
#include <emmintrin.h>
#endif

// The capture loop and its peak overview are written by the audio thread while the editor and
// the clip export read them. Readers hold the processor's loopStorageLock (through LoopAccess),
// but that lock only keeps a rebuild from replacing the storage: the audio thread never takes it
// and goes on writing. So every access to that shared storage goes through these relaxed atomic
// operations, and the concurrent reads are well defined; they compile to plain loads and stores.
//
// Loop frames are accessed two at a time, as 64-bit words over aligned pairs of samples (every
// loop channel starts 16-byte aligned and is padded to a multiple of four samples): the audio
// thread then stores half as many words as it would single floats. Peaks are single floats.

namespace quillon
{
namespace storage_detail
{
#if defined(__GNUC__)
    // A word that may alias the float samples it overlays.
typedef std::uint64_t __attribute__ ((__may_alias__)) Word;
inline Word loadWord (const Word* w) noexcept { return __atomic_load_n (w, __ATOMIC_RELAXED); }
inline void storeWord (Word* w, Word v) noexcept { __atomic_store_n (w, v, __ATOMIC_RELAXED); }
#else
using Word = std::uint64_t;
inline Word loadWord (const Word* w) noexcept
{
    return std::atomic_ref<Word> (*const_cast<Word*> (w)).load (std::memory_order_relaxed);
}
inline void storeWord (Word* w, Word v) noexcept { std::atomic_ref<Word> (*w).store (v, std::memory_order_relaxed); }
#endif

inline Word pack (float first, float second) noexcept
{
    const float pair[2] = { first, second };
    Word w;
    std::memcpy (&w, pair, sizeof (w));
    return w;
}

// The word of the two samples from `pair` on, read as they lie in memory (not shared storage).
inline Word wordOf (const float* pair) noexcept
{
    Word w;
    std::memcpy (&w, pair, sizeof (w));
    return w;
}

inline float half (Word w, int which) noexcept
{
    float pair[2];
    std::memcpy (pair, &w, sizeof (w));
    return pair[which];
}

inline Word* wordAt (float* channel, int index) noexcept { return reinterpret_cast<Word*> (channel + (index & ~1)); }
inline const Word* wordAt (const float* channel, int index) noexcept
{
    return reinterpret_cast<const Word*> (channel + (index & ~1));
}
} // namespace storage_detail

// One loop sample.
inline float loadFrame (const float* channel, int index) noexcept
{
    using namespace storage_detail;
    return half (loadWord (wordAt (channel, index)), index & 1);
}

// Reads n loop samples from `index` on into dest.
inline void loadFrames (float* dest, const float* channel, int index, int n) noexcept
{
    using namespace storage_detail;
    int k = 0;
    if (n > 0 && (index & 1) != 0)
        dest[k++] = half (loadWord (wordAt (channel, index)), 1);
    const Word* w = wordAt (channel, index + k);
    for (; k + 1 < n; k += 2)
    {
        const Word v = loadWord (w++);
        dest[k] = half (v, 0);
        dest[k + 1] = half (v, 1);
    }
    if (k < n)
        dest[k] = half (loadWord (w), 0);
}

// Writes n samples into `copies` loop channels (the same samples into each) from `index` on, and
// widens [lo, hi] to take them in (a NaN sample leaves it as it was). One pass: the samples are
// read once, measured and stored as whole words, four at a time where the target supports it.
// Only the audio thread (or a rebuild) writes, so the neighbour that shares an edge word is read
// back and stored unchanged.
template <int copies>
QUILLON_ALWAYS_INLINE void storeFrames (float* const (&channels)[copies], int index, const float* source, int n, float& lo, float& hi) noexcept
{
    using namespace storage_detail;
    const auto widen = [&] (float v) {
        lo = v < lo ? v : lo;
        hi = v > hi ? v : hi;
    };

    int k = 0;
    if (n > 0 && (index & 1) != 0)
    {
        widen (source[0]);
        for (float* channel : channels)
        {
            Word* edge = wordAt (channel, index);
            storeWord (edge, pack (half (loadWord (edge), 0), source[0]));
        }
        k = 1;
    }

    // Plain locals, not an array: the word stores may alias memory, and the compiler would then
    // reload an array of pointers after every store.
    static_assert (copies == 1 || copies == 2);
    Word* const first = wordAt (channels[0], index + k);
    Word* const second = copies == 2 ? wordAt (channels[copies - 1], index + k) : nullptr;
    const auto put = [&] (int word, Word value) {
        storeWord (first + word, value);
        if constexpr (copies == 2)
            storeWord (second + word, value);
    };
    int word = 0;

#if defined(__x86_64__) || defined(_M_X64)
    if (k + 4 <= n)
    {
        __m128 low = _mm_set1_ps (lo), high = _mm_set1_ps (hi);
        // The words are read from the source again rather than taken out of the vector: a load
        // costs less than moving a half of it into a general register.
        const auto take = [&] (const float* four, __m128& l, __m128& h) {
            const __m128 v = _mm_loadu_ps (four);
            l = _mm_min_ps (v, l); // the second operand wins a comparison with NaN
            h = _mm_max_ps (v, h);
            put (word++, wordOf (four));
            put (word++, wordOf (four + 2));
        };
        // Two pairs of accumulators, so each minimum and maximum waits on half as many before it.
        if (k + 8 <= n)
        {
            __m128 low2 = low, high2 = high;
            for (; k + 8 <= n; k += 8)
            {
                take (source + k, low, high);
                take (source + k + 4, low2, high2);
            }
            low = _mm_min_ps (low, low2); // neither is NaN: each began at lo or hi
            high = _mm_max_ps (high, high2);
        }
        if (k + 4 <= n)
        {
            take (source + k, low, high);
            k += 4;
        }
        low = _mm_min_ps (low, _mm_movehl_ps (low, low));
        low = _mm_min_ss (low, _mm_shuffle_ps (low, low, 1));
        high = _mm_max_ps (high, _mm_movehl_ps (high, high));
        high = _mm_max_ss (high, _mm_shuffle_ps (high, high, 1));
        lo = _mm_cvtss_f32 (low);
        hi = _mm_cvtss_f32 (high);
    }
#endif

    for (; k + 1 < n; k += 2)
    {
        widen (source[k]);
        widen (source[k + 1]);
        put (word++, wordOf (source + k));
    }
    if (k < n)
    {
        widen (source[k]);
        for (Word* target : { first, second })
            if (target != nullptr)
                storeWord (target + word, pack (source[k], half (loadWord (target + word), 1)));
    }
}

// What loop channel 1 holds in one peak block of the loop. Where both stored channels are the
// same samples (a mono bus, or an input mode other than stereo) the block is kept once, in
// channel 0, which then stands for both; readers of the right channel look here first.
enum RightChannel : std::uint8_t
{
    rightStored = 0,    // channel 1 holds the right samples
    rightIsLeft = 1,    // the right samples are channel 0's; channel 1 is stale there
    rightStoredSame = 2 // channel 1 holds the right samples, which are channel 0's too
};

inline std::uint8_t loadLayout (const std::uint8_t& entry) noexcept
{
    return std::atomic_ref<std::uint8_t> (const_cast<std::uint8_t&> (entry)).load (std::memory_order_acquire);
}

// Release: a reader that sees the new entry also sees the channel 1 samples stored before it.
inline void storeLayout (std::uint8_t& entry, std::uint8_t value) noexcept
{
    std::atomic_ref<std::uint8_t> (entry).store (value, std::memory_order_release);
}

// The channel that holds the right samples of loop index `index`.
inline const float* rightSource (const float* left, const float* right, const std::uint8_t* layout, int blockFrames,
                                 int index) noexcept
{
    return loadLayout (layout[index / blockFrames]) == rightIsLeft ? left : right;
}

// Reads n samples of the loop's right channel from `index` on into dest (layout has one entry per
// block of blockFrames).
inline void loadRightFrames (float* dest, const float* left, const float* right, const std::uint8_t* layout,
                             int blockFrames, int index, int n) noexcept
{
    while (n > 0)
    {
        const int run = std::min (n, blockFrames - index % blockFrames);
        loadFrames (dest, rightSource (left, right, layout, blockFrames, index), index, run);
        dest += run;
        index += run;
        n -= run;
    }
}

// One peak value.
inline float loadRelaxed (const float& value) noexcept
{
    return std::atomic_ref<float> (const_cast<float&> (value)).load (std::memory_order_relaxed);
}

inline void storeRelaxed (float& target, float value) noexcept
{
    std::atomic_ref<float> (target).store (value, std::memory_order_relaxed);
}
} // namespace quillon
