#include "audio/io/AudioEngine.h"
#include "audio/io/AudioSession.h"
#include "audio/io/AudioSettings.h"
#include "audio/io/EngineManager.h"
#include "audio/io/SdlOutputDriver.h"

#include "SineNode.h"
#include "tests/TestSupport/Wait.h"

#include <gtest/gtest.h>

namespace audio {
namespace {

using tessaly::test::waitFor;
using testing::SineNode;

// These run on SDL's dummy audio driver (SDL_AUDIODRIVER=dummy), which calls back
// like a real device without a sound card.
TEST(SdlDevice, PullsTheNodeOneDeviceBufferAtATime) {
    auto driver = std::make_shared<SdlOutputDriver>(std::chrono::milliseconds(5));
    AudioEngine engine(driver, {44100.0, 128});
    auto node = std::make_shared<SineNode>();
    engine.setOutputNode(node);
    foundation::Error error;
    ASSERT_TRUE(engine.start(&error)) << error.localizedDescription;
    EXPECT_NE(driver->deviceId(), 0u);

    ASSERT_TRUE(waitFor([&] { return node->renders.load() >= 5; }));
    EXPECT_EQ(node->sampleRate(), 44100.0);
    EXPECT_EQ(node->channelCount(), 2);
    EXPECT_EQ(node->maximumFrames(), 128);
    EXPECT_EQ(node->lastBlockFrames.load(), 128);

    // A new buffer length reopens the device and reallocates the node for it.
    engine.setFormat({44100.0, 512});
    EXPECT_TRUE(engine.isRunning());
    EXPECT_EQ(node->maximumFrames(), 512);
    int renders = node->renders.load();
    ASSERT_TRUE(waitFor([&] { return node->renders.load() >= renders + 5; }));
    EXPECT_EQ(node->lastBlockFrames.load(), 512);

    engine.stop();
    EXPECT_EQ(driver->deviceId(), 0u);
    EXPECT_EQ(node->badRenders.load(), 0);
    EXPECT_EQ(node->renderWithoutFlushToZero.load(), 0);
}

TEST(SdlDevice, ReopensADeviceThatWentAway) {
    auto driver = std::make_shared<SdlOutputDriver>(std::chrono::milliseconds(5));
    AudioEngine engine(driver, {48000.0, 64});
    auto node = std::make_shared<SineNode>();
    engine.setOutputNode(node);
    ASSERT_TRUE(engine.start());
    ASSERT_TRUE(waitFor([&] { return node->renders.load() > 0; }));

    driver->closeDeviceForTesting();
    int renders = node->renders.load();
    ASSERT_TRUE(waitFor([&] { return driver->deviceId() != 0 && node->renders.load() > renders + 5; }));
    EXPECT_TRUE(engine.isRunning());
    EXPECT_EQ(node->allocations, 1);
    engine.stop();
    EXPECT_EQ(node->badRenders.load(), 0);
}

class SharedEngine : public ::testing::Test {
protected:
    void SetUp() override { resetAll(); }
    void TearDown() override { resetAll(); }
    static void resetAll() {
        AudioSettings::reset();
        AudioSession::sharedInstance().reset();
        EngineManager::reset();
    }
};

// The path the sound code takes: settings first, then output, start, a buffer change
// while playing, stop and clearing the output.
TEST_F(SharedEngine, PlaysTheOutputAtTheSettingsBufferLength) {
    AudioSettings::setBufferLength(7);
    AudioSettings::setPlaybackWhileMuted(true);
    auto node = std::make_shared<SineNode>();
    EngineManager::setOutput(node);
    EXPECT_EQ(EngineManager::output(), node);
    EXPECT_FALSE(EngineManager::isRunning());

    foundation::Error error;
    ASSERT_TRUE(EngineManager::start(&error)) << error.localizedDescription;
    EXPECT_TRUE(EngineManager::isRunning());
    EXPECT_EQ(AudioSession::sharedInstance().category(), AudioSession::Category::playback);
    ASSERT_TRUE(waitFor([&] { return node->renders.load() >= 3; }));
    EXPECT_EQ(node->maximumFrames(), 128);
    EXPECT_EQ(node->sampleRate(), AudioSettings::defaultSampleRate);

    AudioSettings::setBufferLength(9);
    EXPECT_TRUE(EngineManager::isRunning());
    EXPECT_EQ(node->maximumFrames(), 512);
    int renders = node->renders.load();
    ASSERT_TRUE(waitFor([&] { return node->renders.load() >= renders + 3; }));
    EXPECT_EQ(node->lastBlockFrames.load(), 512);

    EngineManager::stop();
    EXPECT_FALSE(EngineManager::isRunning());
    EngineManager::setOutput(nullptr);
    EXPECT_EQ(EngineManager::output(), nullptr);
    EXPECT_FALSE(node->renderResourcesAllocated());
    EXPECT_EQ(node->badRenders.load(), 0);
}

TEST_F(SharedEngine, BufferLengthStaysWithinThirtyTwoToFourThousandNinetySixFrames) {
    const std::pair<int, int> cases[] = {{4, 5}, {5, 5}, {6, 6}, {12, 12}, {13, 12}, {-1, 5}};
    for (auto [given, kept] : cases) {
        AudioSettings::setBufferLength(given);
        EXPECT_EQ(AudioSettings::bufferLength(), kept) << given;
        EXPECT_EQ(EngineManager::engine().format().bufferFrames, 1 << kept) << given;
    }
}

TEST_F(SharedEngine, SessionReportsTheBufferAndRateInEffect) {
    AudioSettings::setBufferLength(6);
    AudioSettings::setSampleRate(48000.0);
    AudioSettings::setSampleRate(0.0);
    AudioSession& session = AudioSession::sharedInstance();
    EXPECT_EQ(session.sampleRate(), 48000.0);
    EXPECT_DOUBLE_EQ(session.ioBufferDuration(), 64.0 / 48000.0);
    EXPECT_EQ(std::lround(session.ioBufferDuration() * session.sampleRate()), 64);

    EXPECT_TRUE(session.setPreferredIOBufferDuration(128.0 / 48000.0));
    EXPECT_DOUBLE_EQ(session.preferredIOBufferDuration(), 128.0 / 48000.0);
    foundation::Error error;
    EXPECT_FALSE(session.setPreferredIOBufferDuration(-1.0, &error));
    EXPECT_FALSE(error.localizedDescription.empty());
    EXPECT_DOUBLE_EQ(session.preferredIOBufferDuration(), 128.0 / 48000.0);

    EXPECT_TRUE(session.setCategory(AudioSession::Category::playback, AudioSession::Mode::defaultMode,
                                    AudioSession::mixWithOthers));
    EXPECT_TRUE(session.setActive(true));
    EXPECT_TRUE(session.setPrefersNoInterruptionsFromSystemAlerts(true));
    EXPECT_EQ(session.categoryOptions(), AudioSession::mixWithOthers);
    EXPECT_TRUE(session.isActive());
    EXPECT_GE(session.outputVolume(), 0.0);
    EXPECT_LE(session.outputVolume(), 1.0);
}

} // namespace
} // namespace audio
