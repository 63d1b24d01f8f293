/*
 * Checks the call counter from both sides. Calls the watched thread makes while watching add to
 * the count. The same calls add nothing once watching stops, and nothing when another thread makes
 * them. Each test compares the count with a value read at its start, so counts left by earlier
 * tests do not matter.
 */
#include "RenderThreadCallCounter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>

namespace {

// Kept where the optimiser cannot drop the allocation.
int* volatile escaped = nullptr;

void allocateAndFree(int value) {
    escaped = new int(value);
    delete escaped;
}

// Allocations are counted in every build, locks where the functions can be interposed.
TEST(RenderThreadCallCounterTest, CountsWhatTheWatchedThreadCalls) {
    std::mutex mutex;
    const int before = tessaly::test::forbiddenCallCount();
    tessaly::test::watchCurrentThread(true);
    allocateAndFree(1);
    const bool locked = mutex.try_lock();
    tessaly::test::watchCurrentThread(false);
    if (locked) mutex.unlock();
    // The new and the delete count 2 in every build, and try_lock adds a third only where locks
    // can be interposed, so 3 or 2. The unlock comes after watching stops, so it adds nothing.
    EXPECT_EQ(tessaly::test::forbiddenCallCount() - before, tessaly::test::callCountingAvailable() ? 3 : 2)
        << tessaly::test::lastForbiddenCall();

    allocateAndFree(2);
    EXPECT_EQ(tessaly::test::forbiddenCallCount() - before, tessaly::test::callCountingAvailable() ? 3 : 2)
        << "no longer watching";
}

TEST(RenderThreadCallCounterTest, OtherThreadsAreNotCounted) {
    std::atomic<bool> go{false}, done{false};
    std::thread other([&] {
        while (!go.load())
            ;
        allocateAndFree(3);
        done = true;
    });
    const int before = tessaly::test::forbiddenCallCount();
    tessaly::test::watchCurrentThread(true);
    go = true;
    // Both spin loops wait without sleeping or locking, since either could itself be counted as a
    // call of the watched thread.
    while (!done.load())
        ;
    tessaly::test::watchCurrentThread(false);
    other.join();
    EXPECT_EQ(tessaly::test::forbiddenCallCount() - before, 0) << tessaly::test::lastForbiddenCall();
}

} // namespace
