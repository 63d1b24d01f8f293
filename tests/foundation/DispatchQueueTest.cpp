#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ManualClockFixture.h"
#include "tests/TestSupport/Wait.h"

using foundation::DispatchQueue;

using MainQueueTest = ManualClockTest;

TEST_F(MainQueueTest, RunsClosuresOnlyWhenTheirDeadlineIsReached) {
    std::vector<std::string> ran;
    main().asyncAfter(0.25, [&] { ran.push_back("0.25"); });
    main().async([&] { ran.push_back("now"); });
    main().asyncAfter(0.125, [&] { ran.push_back("0.125"); });

    EXPECT_EQ(main().runDue(), 1);
    EXPECT_EQ(ran, (std::vector<std::string>{"now"}));
    EXPECT_EQ(main().nextDeadline(), 100.125);

    clock->advance(0.1);
    EXPECT_EQ(main().runDue(), 0);
    clock->set(100.125);
    EXPECT_EQ(main().runDue(), 1);
    clock->advance(0.125);
    EXPECT_EQ(main().runDue(), 1);
    EXPECT_EQ(ran, (std::vector<std::string>{"now", "0.125", "0.25"}));
    EXPECT_FALSE(main().nextDeadline().has_value());
}

TEST_F(MainQueueTest, SameDeadlineRunsInPostingOrder) {
    std::vector<int> ran;
    for (int i = 0; i < 5; ++i)
        main().asyncAfter(0.5, [&ran, i] { ran.push_back(i); });
    clock->advance(0.5);
    EXPECT_EQ(main().runDue(), 5);
    EXPECT_EQ(ran, (std::vector<int>{0, 1, 2, 3, 4}));
}

TEST_F(MainQueueTest, ClosurePostedWhileRunningWaitsForTheNextPass) {
    int inner = 0;
    main().async([&] { main().async([&] { ++inner; }); });
    EXPECT_EQ(main().runDue(), 1);
    EXPECT_EQ(inner, 0);
    EXPECT_EQ(main().runDue(), 1);
    EXPECT_EQ(inner, 1);
}

TEST_F(MainQueueTest, NegativeDelayRunsAtOnce) {
    bool ran = false;
    main().asyncAfter(-3, [&] { ran = true; });
    EXPECT_EQ(main().runDue(), 1);
    EXPECT_TRUE(ran);
}

TEST_F(MainQueueTest, WakeupHandlerIsCalledForPostsFromOtherThreadsAndClockChanges) {
    std::atomic<int> wakeups{0};
    main().setWakeupHandler([&] { ++wakeups; });
    std::thread poster([] { DispatchQueue::main().async([] {}); });
    poster.join();
    EXPECT_EQ(wakeups.load(), 1);
    clock->advance(1);
    EXPECT_EQ(wakeups.load(), 2);
    EXPECT_EQ(main().runDue(), 1);
}

TEST_F(MainQueueTest, RunUntilStopsWhenConditionHolds) {
    int count = 0;
    for (int i = 0; i < 3; ++i)
        main().async([&] { ++count; });
    main().runUntil([&] { return count == 3; });
    EXPECT_EQ(count, 3);
}

TEST_F(MainQueueTest, RunReturnsAfterStopFromAnotherThread) {
    // A stop posted from another thread: run returns once that closure has run.
    std::atomic<bool> stopRan{false};
    std::thread poster([&] {
        DispatchQueue::main().async([&] {
            stopRan = true;
            DispatchQueue::main().stop();
        });
    });
    main().run();
    poster.join();
    EXPECT_TRUE(stopRan.load()) << "run returned before the posted stop ran";

    // A stop called on another thread while run waits for work wakes it and ends it. Should that
    // wake-up be lost, the stopping thread ends the run from inside the queue after a while, and
    // the test fails instead of hanging.
    std::atomic<bool> running{false}, returned{false}, rescued{false};
    main().async([&] { running = true; });
    std::thread stopper([&] {
        while (!running)
            std::this_thread::yield();
        DispatchQueue::main().stop();
        if (!tessaly::test::waitFor([&] { return returned.load(); }))
            DispatchQueue::main().async([&] {
                rescued = true;
                DispatchQueue::main().stop();
            });
    });
    main().run();
    returned = true;
    stopper.join();
    EXPECT_TRUE(running.load());
    EXPECT_FALSE(rescued.load()) << "run went on waiting after stop() was called from another thread";
}

TEST_F(MainQueueTest, RunWaitsForDeadlineSteppedByAnotherThread) {
    bool ran = false;
    main().asyncAfter(5, [&] { ran = true; });
    std::thread stepper([this] { clock->advance(5); });
    main().runUntil([&] { return ran; });
    stepper.join();
    EXPECT_TRUE(ran);
}

using SerialQueueTest = ManualClockTest;

TEST_F(SerialQueueTest, RunsOneClosureAtATimeInPostingOrder) {
    DispatchQueue queue("test.serial");
    std::vector<int> ran; // touched only by the queue's closures, one at a time
    std::atomic<int> running{0};
    std::atomic<bool> overlapped{false};
    std::promise<void> done;
    for (int i = 0; i < 100; ++i) {
        queue.async([&, i] {
            if (running.fetch_add(1) != 0) overlapped = true;
            ran.push_back(i);
            running.fetch_sub(1);
            if (i == 99) done.set_value();
        });
    }
    done.get_future().wait();
    EXPECT_FALSE(overlapped.load());
    ASSERT_EQ(ran.size(), 100u);
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(ran[i], i);
    EXPECT_EQ(queue.label(), "test.serial");
}

TEST_F(SerialQueueTest, DelayedClosureWaitsForTheManualClock) {
    DispatchQueue queue("test.delayed");
    std::atomic<bool> ran{false};
    std::promise<void> done;
    queue.asyncAfter(0.2, [&] {
        ran = true;
        done.set_value();
    });
    // A closure posted after the delayed one but due earlier runs first; once it has run,
    // the delayed one has provably been looked at and left waiting.
    std::promise<void> earlier;
    queue.async([&] { earlier.set_value(); });
    earlier.get_future().wait();
    EXPECT_FALSE(ran.load());
    clock->advance(0.2);
    done.get_future().wait();
    EXPECT_TRUE(ran.load());
}

TEST_F(SerialQueueTest, GlobalQueueRunsEveryClosure) {
    constexpr int count = 64;
    std::atomic<int> ran{0};
    std::promise<void> done;
    for (int i = 0; i < count; ++i) {
        DispatchQueue::global().async([&] {
            if (++ran == count) done.set_value();
        });
    }
    done.get_future().wait();
    EXPECT_EQ(ran.load(), count);
}

using ClockListenerTest = ManualClockTest;

// Queues hand their clock listener a pointer to themselves, so a listener must not run once its
// removal has returned, even while another thread is telling every listener of a clock change.
TEST_F(ClockListenerTest, RemovedListenerIsNotCalledOnceRemovalHasReturned) {
    std::mutex mutex;
    std::condition_variable changed;
    bool removed = false;
    std::atomic<bool> firstArmed{true}, secondArmed{true}, calledAfterRemoval{false};
    std::promise<void> firstRunning;
    auto first = foundation::addClockChangeListener([&] {
        if (!firstArmed.exchange(false)) return;
        firstRunning.set_value();
        // Gives the removal below the chance to overtake this pass; it must wait instead.
        std::unique_lock lock(mutex);
        changed.wait_for(lock, std::chrono::milliseconds(200), [&] { return removed; });
    });
    auto second = foundation::addClockChangeListener([&] {
        if (!secondArmed) return;
        std::lock_guard lock(mutex);
        if (removed) calledAfterRemoval = true;
    });

    std::thread stepper([this] { clock->advance(1); });
    firstRunning.get_future().wait();
    std::thread remover([&] {
        foundation::removeClockChangeListener(second);
        std::lock_guard lock(mutex);
        removed = true;
        changed.notify_all();
    });
    stepper.join();
    remover.join();
    secondArmed = false;
    foundation::removeClockChangeListener(first);
    EXPECT_FALSE(calledAfterRemoval.load());
}

TEST_F(SerialQueueTest, ClosureMayDestroyItsOwnQueue) {
    // Signals when the queue's thread has ended, which it may do only without touching the
    // queue again.
    struct ThreadEnd {
        std::shared_ptr<std::promise<void>> ended;
        ~ThreadEnd() {
            if (ended) ended->set_value();
        }
    };
    // Shared with the queue's thread, which may outlive a failing test.
    auto ended = std::make_shared<std::promise<void>>();
    auto finished = std::make_shared<std::atomic<bool>>(false);
    std::promise<void> posted;
    auto* queue = new DispatchQueue("test.self-destroying");
    queue->async([ended, finished, queue, posted = posted.get_future().share()] {
        thread_local ThreadEnd end;
        end.ended = ended;
        posted.wait(); // the posting call is done with the queue
        delete queue;
        *finished = true;
    });
    posted.set_value();
    auto status = ended->get_future().wait_for(std::chrono::seconds(30));
    EXPECT_EQ(status, std::future_status::ready) << "the queue's thread never ended";
    EXPECT_TRUE(finished->load()) << "the closure went on after deleting its queue";
}
