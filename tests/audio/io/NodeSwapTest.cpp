#include "audio/io/AudioEngine.h"
#include "audio/io/OfflineDriver.h"

#include "SineNode.h"

#include <gtest/gtest.h>

#include <thread>

namespace audio {
namespace {

using testing::SineNode;

// The control thread replaces the output node again and again while another thread
// renders: no node may be rendered before it is allocated or after it was
// deallocated, and every replaced node is deallocated on the control thread.
TEST(NodeSwap, ReplacingTheOutputWhileRenderingNeverRendersARetiredNode) {
    auto driver = std::make_shared<OfflineDriver>();
    AudioEngine engine(driver, {44100.0, 64});
    ASSERT_TRUE(engine.start());

    std::atomic<bool> done{false};
    std::thread::id renderThread;
    std::thread renderer([&] {
        while (!done.load())
            driver->render(100);
    });
    renderThread = renderer.get_id();

    constexpr int swaps = 300;
    std::vector<std::shared_ptr<SineNode>> nodes;
    for (int i = 0; i < swaps; ++i) {
        auto node = std::make_shared<SineNode>(220.0 + i);
        engine.setOutputNode(node);
        nodes.push_back(node);
        // Let the render thread pick the node up, so that every swap meets a running render.
        while (node->renders.load() == 0)
            std::this_thread::yield();
        if (i % 50 == 49) engine.setOutputNode(nullptr);
    }
    engine.setOutputNode(nullptr);
    done.store(true);
    renderer.join();
    engine.stop();

    for (const auto& node : nodes) {
        EXPECT_EQ(node->badRenders.load(), 0);
        EXPECT_EQ(node->allocations, 1);
        EXPECT_EQ(node->deallocations, 1);
        EXPECT_FALSE(node->renderResourcesAllocated());
        EXPECT_NE(node->deallocationThread, renderThread);
        EXPECT_EQ(node->deallocationThread, std::this_thread::get_id());
    }
}

// Stopping waits for the render in progress: afterwards the node is never rendered.
TEST(NodeSwap, StopWhileRenderingEndsTheRenders) {
    auto driver = std::make_shared<OfflineDriver>();
    AudioEngine engine(driver, {44100.0, 64});
    auto node = std::make_shared<SineNode>();
    engine.setOutputNode(node);
    ASSERT_TRUE(engine.start());

    std::atomic<bool> done{false};
    std::thread renderer([&] {
        while (!done.load())
            driver->render(64);
    });
    while (node->renders.load() < 10)
        std::this_thread::yield();
    engine.stop();
    int rendersAtStop = node->renders.load();
    for (int i = 0; i < 1000; ++i)
        std::this_thread::yield();
    EXPECT_EQ(node->renders.load(), rendersAtStop);
    done.store(true);
    renderer.join();
}

} // namespace
} // namespace audio
