#include "Screens/Settings/BufferLength.h"
#include "tests/TestSupport/Wait.h"
#include "tests/audio/io/SineNode.h"

#include "audio/io/AudioSettings.h"
#include "audio/io/EngineManager.h"
#include "audio/io/SdlOutputDriver.h"

#include <gtest/gtest.h>

namespace tessaly {
namespace {

// SDL's dummy device (the tests run with SDL_AUDIODRIVER=dummy): the new period is the one the
// device asks the engine for, block after block, once the buffer length changed.
TEST(BufferLengthDeviceTest, TheDeviceReopensWithTheNewPeriod) {
    audio::EngineManager::reset();
    audio::AudioSettings::reset();
    auto node = std::make_shared<audio::testing::SineNode>();
    audio::EngineManager::setOutput(node);
    ASSERT_TRUE(audio::EngineManager::start());
    for (int exponent : {9, 7}) {
        SCOPED_TRACE(exponent);
        EXPECT_FALSE(changeBufferLength(exponent));
        ASSERT_TRUE(audio::EngineManager::isRunning());
        EXPECT_EQ(node->maximumFrames(), 1 << exponent);
        const int renders = node->renders.load();
        ASSERT_TRUE(test::waitFor([&] { return node->renders.load() > renders + 3; }));
        EXPECT_EQ(node->lastBlockFrames.load(), 1 << exponent);
        EXPECT_EQ(node->badRenders.load(), 0);
    }
    audio::EngineManager::reset();
    audio::AudioSettings::reset();
}

} // namespace
} // namespace tessaly
