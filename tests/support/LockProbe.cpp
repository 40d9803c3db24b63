/*
 * Wraps the C library's blocking lock calls (mutex lock, read lock, write lock) so that each call
 * made on a thread with a live Watch adds one to a thread-local count and, when given, to a shared
 * atomic, before passing on to the real function found through dlsym. Watch only sets and clears
 * that thread-local state, so counts belong to the thread that built it. Under ThreadSanitizer the
 * wrappers are left out and Available() reports false.
 */
#include "tests/support/LockProbe.h"

#include <dlfcn.h>
#include <pthread.h>

#if defined(__SANITIZE_THREAD__)
#define VARDEK_LOCK_PROBE_OFF 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define VARDEK_LOCK_PROBE_OFF 1
#endif
#endif

namespace {
thread_local bool watched = false;
thread_local long blocking = 0;
thread_local std::atomic<long>* sharedCount = nullptr;
}  // namespace

namespace LockProbe {

#ifdef VARDEK_LOCK_PROBE_OFF
bool Available() { return false; }
#else
bool Available() { return true; }
#endif

Watch::Watch(std::atomic<long>* shared) {
    // Starts each watch's count from zero.
    blocking = 0;
    sharedCount = shared;
    watched = true;
}

Watch::~Watch() {
    watched = false;
    sharedCount = nullptr;
}

long Watch::blockingCalls() const { return blocking; }

}  // namespace LockProbe

#ifndef VARDEK_LOCK_PROBE_OFF
namespace {

// The C library's own entry points, found once; glibc's lookup takes none of the locks wrapped here.
template <typename Function>
Function next(const char* name) {
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

void noteBlockingCall() {
    // Threads without a watch pass straight through uncounted.
    if (!watched) return;
    ++blocking;
    if (sharedCount != nullptr) sharedCount->fetch_add(1);
}

}  // namespace

extern "C" {

int pthread_mutex_lock(pthread_mutex_t* mutex) {
    static const auto real = next<int (*)(pthread_mutex_t*)>("pthread_mutex_lock");
    noteBlockingCall();
    return real(mutex);
}

int pthread_rwlock_rdlock(pthread_rwlock_t* lock) {
    static const auto real = next<int (*)(pthread_rwlock_t*)>("pthread_rwlock_rdlock");
    noteBlockingCall();
    return real(lock);
}

int pthread_rwlock_wrlock(pthread_rwlock_t* lock) {
    static const auto real = next<int (*)(pthread_rwlock_t*)>("pthread_rwlock_wrlock");
    noteBlockingCall();
    return real(lock);
}


}  // extern "C"
#endif
