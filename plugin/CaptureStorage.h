#pragma once

#include <atomic>
#include <cstdint>
#include <cstring>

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

// Writes n samples into the loop from `index` on. Only the audio thread (or a rebuild) writes, so
// the neighbour that shares an edge word is read back and stored unchanged.
inline void storeFrames (float* channel, int index, const float* source, int n) noexcept
{
    using namespace storage_detail;
    int k = 0;
    if (n > 0 && (index & 1) != 0)
    {
        Word* edge = wordAt (channel, index);
        storeWord (edge, pack (half (loadWord (edge), 0), source[k++]));
    }
    Word* w = wordAt (channel, index + k);
    for (; k + 1 < n; k += 2)
        storeWord (w++, pack (source[k], source[k + 1]));
    if (k < n)
        storeWord (w, pack (source[k], half (loadWord (w), 1)));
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
