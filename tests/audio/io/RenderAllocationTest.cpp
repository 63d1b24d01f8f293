#include "audio/io/AudioEngine.h"
#include "audio/io/OfflineDriver.h"

#include "SineNode.h"
#include "tests/TestSupport/RenderThread/RenderThreadCallCounter.h"

#include <gtest/gtest.h>

namespace audio {
namespace {

// The render entry points, as a driver calls them, with requests of every shape:
// whole buffers, partial blocks that leave a carried tail, and interleaved output.
// The same with a node loud enough for the limiter to work, after a device reopened
// (a fade-in), and with no node attached, the silence of an engine that has nothing to play.
TEST(RenderAllocation, RenderingAllocatesAndFreesNothing) {
    struct Case {
        const char* name;
        double amplitude; // of the node's sine; 0: no node
    };
    for (const Case c :
         {Case{"a node", 0.5}, Case{"a node the limiter holds down", 4.0}, Case{"no node", 0.0}}) {
        AudioEngine engine(std::make_shared<OfflineDriver>(), {44100.0, 256});
        if (c.amplitude > 0) engine.setOutputNode(std::make_shared<testing::SineNode>(441.0, c.amplitude));
        ASSERT_TRUE(engine.start());
        engine.fadeInAfterReopen();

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
            << c.name << ", last: " << tessaly::test::lastForbiddenCall();
    }
}

} // namespace
} // namespace audio
