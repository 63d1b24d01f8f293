/*
 * Tests SingleProducerQueue for order, refusal when full, reuse after draining, and in-order
 * hand-over of 100000 items from a producer thread to a polling consumer.
 */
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
    // Four pushes fill a capacity-4 queue, so the fifth fails.
    EXPECT_FALSE(queue.push(99));
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(queue.pop(), i);
    EXPECT_FALSE(queue.pop());
    EXPECT_TRUE(queue.push(5));
    EXPECT_EQ(queue.pop(), 5);
}

TEST(SingleProducerQueueTest, HandsEveryItemAcrossThreadsInOrder) {
    SingleProducerQueue<int, 64> queue;
    constexpr int count = 100000;
    std::thread producer([&] {
        // i advances only when push succeeds, so a full queue makes the producer retry rather than
        // drop values.
        for (int i = 0; i < count;) {
            if (queue.push(i)) ++i;
        }
    });
    int expected = 0;
    while (expected < count) {
        if (auto item = queue.pop()) {
            ASSERT_EQ(*item, expected);
            ++expected;
        }
    }
    producer.join();
}

} // namespace
} // namespace audio
