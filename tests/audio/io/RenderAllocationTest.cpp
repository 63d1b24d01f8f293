#include "audio/io/AudioEngine.h"
#include "audio/io/OfflineDriver.h"

#include "SineNode.h"
#include "tests/TestSupport/RenderThread/RenderThreadCallCounter.h"

#include <gtest/gtest.h>

namespace audio {
namespace {

// The render entry points, as a driver calls them, with requests of every shape:
// whole buffers, partial blocks that leave a carried tail, and interleaved output.
// The same with no node attached, the silence of an engine that has nothing to play.
TEST(RenderAllocation, RenderingAllocatesAndFreesNothing) {
    for (const bool withNode : {true, false}) {
        AudioEngine engine(std::make_shared<OfflineDriver>(), {44100.0, 256});
        if (withNode) engine.setOutputNode(std::make_shared<testing::SineNode>());
        ASSERT_TRUE(engine.start());

        std::vector<float> left(1024), right(1024), interleaved(2 * 1024);
        float* channels[] = {left.data(), right.data()};
        const int callsBefore = tessaly::test::forbiddenCallCount();
        tessaly::test::watchCurrentThread(true);
        for (int frames : {256, 100, 7, 1024, 16, 333}) {
            engine.render({channels, 2, frames});
            engine.renderInterleaved(interleaved.data(), frames);
        }
        tessaly::test::watchCurrentThread(false);
        EXPECT_EQ(tessaly::test::forbiddenCallCount() - callsBefore, 0)
            << (withNode ? "with a node" : "without a node")
            << ", last: " << tessaly::test::lastForbiddenCall();
    }
}

} // namespace
} // namespace audio
