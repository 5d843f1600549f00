#pragma once

// Inlined wherever it is called, whatever the compiler would weigh: the audio callback's steps for
// a short block are a few words of work each, and a call would cost as much as the work.
#if defined(__GNUC__)
#define QUILLON_ALWAYS_INLINE inline __attribute__ ((always_inline))
#else
#define QUILLON_ALWAYS_INLINE inline
#endif
