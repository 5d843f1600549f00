// The LV2 wrapper's run, with the processor inside it, in the real-time sanitizer's guard: any
// malloc, free, lock or blocking call aborts the test with a report, except the one lock the
// design allows on the audio path, the framework's callback lock that the wrapper holds around
// processBlock.
#include "lv2/Lv2TestSupport.h"

#include <gtest/gtest.h>

#include <pthread.h>

extern "C" void __rtsan_init();
extern "C" void __rtsan_realtime_enter();
extern "C" void __rtsan_realtime_exit();
extern "C" void __rtsan_off();
extern "C" void __rtsan_on();
// The runtime's checking versions; its pthread_mutex_lock and _unlock are weak aliases of them,
// which the definitions below replace.
extern "C" int ___interceptor_pthread_mutex_lock (pthread_mutex_t*);
extern "C" int ___interceptor_pthread_mutex_unlock (pthread_mutex_t*);

namespace
{
const int runtimeReady = (__rtsan_init(), 0);

// Inside a guarded run, the first mutex taken is the wrapper's callback lock (it takes no other
// before processBlock). That mutex, and only it, passes unchecked, every time, until the test
// moves on to another instance.
thread_local bool inGuardedRun = false;
thread_local pthread_mutex_t* callbackLock = nullptr;
thread_local bool callbackLockKnown = false;

bool isCallbackLock (pthread_mutex_t* m)
{
    if (! inGuardedRun)
        return false;
    if (! callbackLockKnown)
    {
        callbackLock = m;
        callbackLockKnown = true;
    }
    return m == callbackLock;
}

struct GuardedRun
{
    GuardedRun()
    {
        inGuardedRun = true;
        __rtsan_realtime_enter();
    }
    ~GuardedRun()
    {
        __rtsan_realtime_exit();
        inGuardedRun = false;
    }
};
} // namespace

extern "C" int pthread_mutex_lock (pthread_mutex_t* m)
{
    if (! isCallbackLock (m))
        return ___interceptor_pthread_mutex_lock (m);
    __rtsan_off();
    const int result = ___interceptor_pthread_mutex_lock (m);
    __rtsan_on();
    return result;
}

extern "C" int pthread_mutex_unlock (pthread_mutex_t* m)
{
    if (! (inGuardedRun && callbackLockKnown && m == callbackLock))
        return ___interceptor_pthread_mutex_unlock (m);
    __rtsan_off();
    const int result = ___interceptor_pthread_mutex_unlock (m);
    __rtsan_on();
    return result;
}

using quillon::test::Lv2Instance;

namespace
{
pthread_mutex_t first = PTHREAD_MUTEX_INITIALIZER;
pthread_mutex_t second = PTHREAD_MUTEX_INITIALIZER;
} // namespace

TEST (Lv2Realtime, TheGuardCatchesALockOtherThanTheCallbackLock)
{
    GTEST_FLAG_SET (death_test_style, "threadsafe");
    EXPECT_DEATH (
        {
            const GuardedRun scope;
            pthread_mutex_lock (&first); // taken for the callback lock
            pthread_mutex_unlock (&first);
            pthread_mutex_lock (&second);
        },
        "Real-time violation");
}

TEST (Lv2Realtime, RunNeverAllocatesLocksOrWaits)
{
    struct Setup
    {
        bool offline, enabled;
    };
    for (const auto s : { Setup { false, true }, Setup { true, true }, Setup { false, false } })
    {
        Lv2Instance plugin (quillon::test::builtLv2Path(), QUILLON_LV2_URI, 48000.0, 4096);
        ASSERT_TRUE (plugin.isValid());
        callbackLockKnown = false;
        plugin.setFreeWheeling (s.offline);
        plugin.setEnabled (s.enabled);
        // More than one 30-second loop at 48 kHz, so the capture wraps and the disk queue is fed
        // throughout. The block length only ever shrinks: the framework's wrapper resizes its own
        // buffer on the audio thread whenever a block is longer than the one before it.
        juce::int64 frames = 0;
        for (int n : { 4096, 500, 256, 31, 1 })
            for (int repeat = 0; repeat < 400; ++repeat, frames += n)
            {
                for (int ch = 0; ch < 2; ++ch)
                    for (int k = 0; k < n; ++k)
                        plugin.input (ch)[k] = (float) ((frames + k) % 200) / 200.0f - 0.5f;
                const GuardedRun scope;
                plugin.run (n);
            }
        EXPECT_GT (frames, 48000 * 30);
    }
}
