/*
 * Counts calls that can block or allocate, but only those made on threads that opted in through
 * watchCurrentThread, so a test can check that a render thread never makes them. Outside sanitized
 * builds, this file defines malloc, free, the aligned allocators, pthread locks and waits, sleeps,
 * sched_yield, write and syscall, then records each call and forwards it. Operator new and delete
 * are replaced in every build. Each hit increments one shared atomic count and stores its name,
 * which forbiddenCallCount and lastForbiddenCall read back.
 */
#include "RenderThreadCallCounter.h"

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

#if !defined(TESSALY_SANITIZED)
#include <cerrno>
#include <cstdarg>
#include <dlfcn.h>
#include <pthread.h>
#include <semaphore.h>
#include <time.h>
#include <unistd.h>
#endif

namespace tessaly::test {
namespace {
// Per thread, so calls from every thread not being watched are ignored.
thread_local bool watchingThisThread = false;
std::atomic<int> forbiddenCalls{0};
std::atomic<const char*> lastCall{""};
} // namespace

inline void countCall(const char* what) {
    if (!watchingThisThread) return;
    // Relaxed ordering: only the total and the last name are kept, not their order against other
    // memory.
    forbiddenCalls.fetch_add(1, std::memory_order_relaxed);
    lastCall.store(what, std::memory_order_relaxed);
}

void watchCurrentThread(bool watching) {
    watchingThisThread = watching;
}
int forbiddenCallCount() {
    return forbiddenCalls.load();
}
const char* lastForbiddenCall() {
    return lastCall.load();
}

#if defined(TESSALY_SANITIZED)
// The C-level definitions below are left out of sanitized builds, so only new and delete are
// counted there.
bool callCountingAvailable() {
    return false;
}
#else
bool callCountingAvailable() {
    return true;
}
#endif

} // namespace tessaly::test

using tessaly::test::countCall;

#if !defined(TESSALY_SANITIZED)

// Finds the definition provided by the next loaded object after this one, so a wrapper can call
// through to the C library's own function.
template <typename Function> Function nextDefinition(const char* name) {
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

extern "C" {
// glibc's own allocator entry points, called directly so the allocation wrappers need no symbol
// lookup.
void* __libc_malloc(size_t size);
void __libc_free(void* pointer);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* pointer, size_t size);
void* __libc_memalign(size_t alignment, size_t size);

void* malloc(size_t size) {
    countCall("malloc");
    return __libc_malloc(size);
}
void free(void* pointer) {
    countCall("free");
    __libc_free(pointer);
}
void* calloc(size_t count, size_t size) {
    countCall("calloc");
    return __libc_calloc(count, size);
}
void* realloc(void* pointer, size_t size) {
    countCall("realloc");
    return __libc_realloc(pointer, size);
}
void* memalign(size_t alignment, size_t size) {
    countCall("memalign");
    return __libc_memalign(alignment, size);
}
void* aligned_alloc(size_t alignment, size_t size) {
    countCall("aligned_alloc");
    return __libc_memalign(alignment, size);
}
int posix_memalign(void** result, size_t alignment, size_t size) {
    countCall("posix_memalign");
    *result = __libc_memalign(alignment, size);
    return *result ? 0 : ENOMEM;
}

int pthread_mutex_lock(pthread_mutex_t* mutex) {
    countCall("pthread_mutex_lock");
    // Looked up on the first call and kept for the rest of the run.
    static const auto next = nextDefinition<int (*)(pthread_mutex_t*)>("pthread_mutex_lock");
    return next(mutex);
}
int pthread_mutex_trylock(pthread_mutex_t* mutex) {
    countCall("pthread_mutex_trylock");
    static const auto next = nextDefinition<int (*)(pthread_mutex_t*)>("pthread_mutex_trylock");
    return next(mutex);
}
int pthread_rwlock_rdlock(pthread_rwlock_t* lock) {
    countCall("pthread_rwlock_rdlock");
    static const auto next = nextDefinition<int (*)(pthread_rwlock_t*)>("pthread_rwlock_rdlock");
    return next(lock);
}
int pthread_rwlock_wrlock(pthread_rwlock_t* lock) {
    countCall("pthread_rwlock_wrlock");
    static const auto next = nextDefinition<int (*)(pthread_rwlock_t*)>("pthread_rwlock_wrlock");
    return next(lock);
}
int pthread_spin_lock(pthread_spinlock_t* lock) {
    countCall("pthread_spin_lock");
    static const auto next = nextDefinition<int (*)(pthread_spinlock_t*)>("pthread_spin_lock");
    return next(lock);
}
int pthread_cond_wait(pthread_cond_t* condition, pthread_mutex_t* mutex) {
    countCall("pthread_cond_wait");
    static const auto next = nextDefinition<int (*)(pthread_cond_t*, pthread_mutex_t*)>("pthread_cond_wait");
    return next(condition, mutex);
}
int sem_wait(sem_t* semaphore) {
    countCall("sem_wait");
    static const auto next = nextDefinition<int (*)(sem_t*)>("sem_wait");
    return next(semaphore);
}
int nanosleep(const struct timespec* duration, struct timespec* remaining) {
    countCall("nanosleep");
    static const auto next = nextDefinition<int (*)(const struct timespec*, struct timespec*)>("nanosleep");
    return next(duration, remaining);
}
int clock_nanosleep(clockid_t clock, int flags, const struct timespec* duration, struct timespec* remaining) {
    countCall("clock_nanosleep");
    static const auto next =
        nextDefinition<int (*)(clockid_t, int, const struct timespec*, struct timespec*)>("clock_nanosleep");
    return next(clock, flags, duration, remaining);
}
int sched_yield() {
    countCall("sched_yield");
    static const auto next = nextDefinition<int (*)()>("sched_yield");
    return next();
}
ssize_t write(int descriptor, const void* data, size_t size) {
    countCall("write");
    static const auto next = nextDefinition<ssize_t (*)(int, const void*, size_t)>("write");
    return next(descriptor, data, size);
}
long syscall(long number, ...) {
    countCall("syscall");
    va_list arguments;
    va_start(arguments, number);
    // The argument count depends on the call, so six longs, the most a Linux system call takes,
    // are read and passed on.
    long a[6];
    for (long& each : a)
        each = va_arg(arguments, long);
    va_end(arguments);
    static const auto next = nextDefinition<long (*)(long, ...)>("syscall");
    return next(number, a[0], a[1], a[2], a[3], a[4], a[5]);
}
}

#endif

// Allocation through new and delete is counted in every build: the standard lets a program replace
// these, sanitizers included.
namespace {
void* allocate(size_t size, const char* what) {
    countCall(what);
#if defined(TESSALY_SANITIZED)
    // A size of zero becomes one, so new of size 0 still returns a unique non-null pointer.
    return std::malloc(size ? size : 1);
#else
    return __libc_malloc(size ? size : 1);
#endif
}
void release(void* pointer, const char* what) {
    countCall(what);
#if defined(TESSALY_SANITIZED)
    std::free(pointer);
#else
    __libc_free(pointer);
#endif
}
} // namespace

void* operator new(size_t size) {
    if (void* pointer = allocate(size, "operator new")) return pointer;
    // Throwing new reports failure with bad_alloc; the nothrow forms below return the null pointer
    // instead.
    throw std::bad_alloc();
}
void* operator new[](size_t size) {
    if (void* pointer = allocate(size, "operator new[]")) return pointer;
    throw std::bad_alloc();
}
void* operator new(size_t size, const std::nothrow_t&) noexcept {
    return allocate(size, "operator new");
}
void* operator new[](size_t size, const std::nothrow_t&) noexcept {
    return allocate(size, "operator new[]");
}
void operator delete(void* pointer) noexcept {
    release(pointer, "operator delete");
}
void operator delete[](void* pointer) noexcept {
    release(pointer, "operator delete[]");
}
// Sized delete ignores the size, since the C library frees by pointer alone.
void operator delete(void* pointer, size_t) noexcept {
    release(pointer, "operator delete");
}
void operator delete[](void* pointer, size_t) noexcept {
    release(pointer, "operator delete[]");
}
