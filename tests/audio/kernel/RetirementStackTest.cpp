/*
 * Checks that RetirementStack hands over every node pushed from another thread through repeated
 * takeAll calls, and that it reads empty afterwards.
 */
#include "audio/RetirementStack.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace audio {
namespace {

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
    // Chains taken while the pusher is still running may be partial, so the loop keeps calling
    // takeAll until all 1000 nodes have been counted.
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
