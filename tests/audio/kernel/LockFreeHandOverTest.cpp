/*
 * Tests the two lock-free hand-over structures. A bounded single-producer queue must keep items in
 * order, refuse pushes when full and pass every item from a producer thread to a polling consumer.
 * A retirement stack must give up every node pushed from another thread through repeated takeAll
 * calls.
 */
#include "audio/RetirementStack.h"
#include "audio/SingleProducerQueue.h"

#include <gtest/gtest.h>

#include <thread>

namespace audio {
namespace {

TEST(SingleProducerQueueTest, KeepsOrderAndRefusesWhenFull) {
    SingleProducerQueue<int, 4> queue;
    EXPECT_TRUE(queue.empty());
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(queue.push(i));
    // With a capacity of 4, the fifth push fails and the queue keeps the first four items.
    EXPECT_FALSE(queue.push(99));
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(queue.pop(), i);
    EXPECT_FALSE(queue.pop());
    // Once drained, the queue takes items again, so its slots are reused after wrapping.
    EXPECT_TRUE(queue.push(5));
    EXPECT_EQ(queue.pop(), 5);
}

TEST(SingleProducerQueueTest, HandsEveryItemAcrossThreadsInOrder) {
    SingleProducerQueue<int, 64> queue;
    constexpr int count = 100000;
    std::thread producer([&] {
        // The index advances only on an accepted push, so a full queue makes the producer retry
        // the same value instead of skipping it.
        for (int i = 0; i < count;) {
            if (queue.push(i)) ++i;
        }
    });
    int expected = 0;
    while (expected < count) {
        if (auto item = queue.pop()) {
            // ASSERT ends the test on the first out-of-order item.
            ASSERT_EQ(*item, expected);
            ++expected;
        }
    }
    producer.join();
}

// The stack links nodes through their own retiredNext field, so the test type only has to carry
// that pointer.
struct Retired {
    int id = 0;
    Retired* retiredNext = nullptr;
};

TEST(RetirementStackTest, TakesEverythingPushedFromAnotherThread) {
    RetirementStack<Retired> stack;
    std::vector<Retired> items(1000);
    std::thread pusher([&] {
        for (size_t i = 0; i < items.size(); ++i) {
            items[i].id = static_cast<int>(i);
            stack.push(&items[i]);
        }
    });
    size_t taken = 0;
    // takeAll can return a partial chain while the pusher is still running, so the consumer keeps
    // taking until every node has been counted.
    while (taken < items.size()) {
        for (Retired* item = stack.takeAll(); item; item = item->retiredNext)
            ++taken;
    }
    pusher.join();
    EXPECT_EQ(taken, items.size());
    EXPECT_TRUE(stack.empty());
}

} // namespace
} // namespace audio
