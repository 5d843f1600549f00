#pragma once

#include <atomic>

// The capture loop and its peak overview are written by the audio thread while the editor and
// the clip export read them without a lock. Every access to that shared storage goes through
// these relaxed atomic operations, so concurrent reads are well defined; they compile to plain
// loads and stores.
namespace quillon
{
inline float loadRelaxed (const float& value) noexcept
{
    return std::atomic_ref<float> (const_cast<float&> (value)).load (std::memory_order_relaxed);
}

inline void storeRelaxed (float& target, float value) noexcept
{
    std::atomic_ref<float> (target).store (value, std::memory_order_relaxed);
}

// Writes n samples into shared storage.
inline void copyIntoShared (float* shared, const float* source, int n) noexcept
{
    for (int i = 0; i < n; ++i)
        storeRelaxed (shared[i], source[i]);
}

// Reads n samples out of shared storage.
inline void copyFromShared (float* dest, const float* shared, int n) noexcept
{
    for (int i = 0; i < n; ++i)
        dest[i] = loadRelaxed (shared[i]);
}
} // namespace quillon
