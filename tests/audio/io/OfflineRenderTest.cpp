/*
 * Checks the offline path end to end, with an AudioEngine driven by an OfflineDriver and a
 * SineNode as its output. Whatever frame counts are pulled, the output must equal the node's
 * signal delayed by the engine's latency. Further tests cover silence with no node or after a
 * stop, when the node is allocated and deallocated as it is replaced or the format changes, a
 * start that fails because the node cannot allocate, and WAV files written by renderToFile and
 * WavWriter and read back through AudioFile. Each test builds its own driver and engine, and sound
 * comes only after start.
 */
#include "audio/AudioFile.h"
#include "audio/io/AudioEngine.h"
#include "audio/io/AudioFileError.h"
#include "audio/io/OfflineDriver.h"
#include "audio/io/WavWriter.h"

#include "SineNode.h"
#include "tests/TestSupport/PitchMeasure.h"
#include "tests/TestSupport/TemporaryDirectory.h"
#include "tests/TestSupport/TestSignals.h"

#include <gtest/gtest.h>

namespace audio {
namespace {

using testing::SineNode;

// One parameter set; its name becomes the test's name through the lambda given to
// INSTANTIATE_TEST_SUITE_P.
struct RenderCase {
    std::string name;
    int bufferFrames;
    std::vector<int64_t> pulls; // frames asked of the driver, call after call
};

// Lets gtest print a failing case by its name.
std::ostream& operator<<(std::ostream& out, const RenderCase& c) {
    return out << c.name;
}

class OfflineRender : public ::testing::TestWithParam<RenderCase> {};

// The sample the engine puts out at a frame: the node's, one look-ahead of the limiter later.
float delayed(const SineNode& node, const AudioEngine& engine, int channel, int64_t frame) {
    // With a latency of L frames, frames 0 to L-1 are expected silent and frame L carries the
    // node's frame 0.
    const int64_t from = frame - engine.latencyFrames();
    return from < 0 ? 0.0f : node.expected(channel, from);
}

// Whatever the requests, the node sees whole 16-frame blocks no longer than the device
// buffer, and the output is its signal without a gap or repeat, bit for bit.
TEST_P(OfflineRender, GivesTheNodesContinuousSignalInWholeBlocks) {
    const RenderCase& c = GetParam();
    auto driver = std::make_shared<OfflineDriver>();
    AudioEngine engine(driver, {48000.0, c.bufferFrames});
    auto node = std::make_shared<SineNode>();
    engine.setOutputNode(node);
    ASSERT_TRUE(engine.start());

    // Start allocates the node once, with the engine's rate, two channels and the device buffer as
    // its largest block.
    EXPECT_EQ(node->allocations, 1);
    EXPECT_EQ(node->sampleRate(), 48000.0);
    EXPECT_EQ(node->channelCount(), 2);
    EXPECT_EQ(node->maximumFrames(), c.bufferFrames);

    int64_t frame = 0;
    for (int64_t pull : c.pulls) {
        // Each render returns one vector per channel holding exactly the frames asked.
        auto channels = driver->render(pull);
        ASSERT_EQ(channels.size(), 2u);
        for (int ch = 0; ch < 2; ++ch) {
            ASSERT_EQ(int64_t(channels[ch].size()), pull);
            // An exact comparison, so a gap, repeat or gain change at any pull or block boundary
            // fails; frame keeps the absolute position across pulls.
            for (int64_t i = 0; i < pull; ++i)
                ASSERT_EQ(channels[ch][i], delayed(*node, engine, ch, frame + i))
                    << "channel " << ch << " frame " << frame + i;
        }
        frame += pull;
    }
    // Both counters kept by the node must still be zero after every pull.
    EXPECT_EQ(node->badRenders.load(), 0);
    EXPECT_EQ(node->renderWithoutFlushToZero.load(), 0);
}

// Pulls that cut through blocks force the engine to keep the unplayed rest of a block for the next
// pull: in LargestBufferShortTail, 10000 = 2 × 4096 + 1808, so the last buffer is only partly
// used.
INSTANTIATE_TEST_SUITE_P(
    Requests, OfflineRender,
    ::testing::Values(RenderCase{"DeviceBuffers", 64, {64, 64, 64}},
                      RenderCase{"SmallestBufferLongRender", 32, {4410}},
                      RenderCase{"LargestBufferShortTail", 4096, {10000}},
                      RenderCase{"OddPullsCarryTheBlockTail", 128, {100, 7, 1, 15, 16, 17, 333, 1000}},
                      RenderCase{"PullsShorterThanABlock", 64, {5, 5, 5, 5, 5, 5, 5}}),
    [](const auto& info) { return info.param.name; });

TEST(OfflineRenderLevels, LevelsOfTheRenderedChannels) {
    auto driver = std::make_shared<OfflineDriver>();
    AudioEngine engine(driver, {44100.0, 256});
    engine.setOutputNode(std::make_shared<SineNode>(441.0));
    ASSERT_TRUE(engine.start());
    auto channels = driver->render(44100);
    // A sine of amplitude A has an RMS of A/√2, so these expect the left channel at amplitude 0.5
    // and the right at 0.25, with the left's pitch within 2 Hz of 441.
    EXPECT_NEAR(pitch_measure::rms(std::span(channels[0]).first(44100)), 0.5 / std::sqrt(2.0), 1e-3);
    EXPECT_NEAR(pitch_measure::rms(std::span(channels[1]).first(44100)), 0.25 / std::sqrt(2.0), 1e-3);
    EXPECT_NEAR(pitch_measure::frequency(std::span(channels[0]).subspan(0, 44100), 44100.0), 441.0, 2.0);
}

TEST(OfflineRenderSilence, SilentWithoutNodeOrWhenStopped) {
    auto driver = std::make_shared<OfflineDriver>();
    AudioEngine engine(driver, {44100.0, 64});
    // Also fails when any channel does not hold exactly the frames asked, so a short buffer is not
    // taken for silence.
    auto isSilent = [](const std::vector<std::vector<float>>& channels, int64_t frames) {
        for (const auto& channel : channels) {
            if (int64_t(channel.size()) != frames) return false;
            for (float sample : channel)
                if (sample != 0.0f) return false;
        }
        return true;
    };
    ASSERT_TRUE(engine.start());
    // Running with no output node still gives full-length silence.
    EXPECT_TRUE(isSilent(driver->render(200), 200));

    auto node = std::make_shared<SineNode>();
    engine.setOutputNode(node);
    EXPECT_FALSE(isSilent(driver->render(200), 200));

    // After a stop, a render still returns silence of full length, and the node's render count
    // stays where it was.
    engine.stop();
    EXPECT_FALSE(engine.isRunning());
    EXPECT_FALSE(driver->isStarted());
    int renders = node->renders.load();
    EXPECT_TRUE(isSilent(driver->render(200), 200));
    EXPECT_EQ(node->renders.load(), renders);
}

TEST(OfflineRenderNodes, ReplacedNodeIsDeallocatedAndNewOneAllocatedBeforeItRenders) {
    auto driver = std::make_shared<OfflineDriver>();
    AudioEngine engine(driver, {44100.0, 64});
    auto first = std::make_shared<SineNode>();
    auto second = std::make_shared<SineNode>();

    // Not running: setting a node allocates nothing yet.
    engine.setOutputNode(first);
    EXPECT_EQ(first->allocations, 0);
    ASSERT_TRUE(engine.start());
    driver->render(128);

    // While running, the replacement happens inside setOutputNode: the old node is deallocated and
    // the new one allocated before the next render.
    engine.setOutputNode(second);
    EXPECT_EQ(first->deallocations, 1);
    EXPECT_FALSE(first->renderResourcesAllocated());
    EXPECT_EQ(second->allocations, 1);
    EXPECT_EQ(engine.outputNode(), second);
    driver->render(128);
    EXPECT_GT(second->renders.load(), 0);
    EXPECT_EQ(second->badRenders.load(), 0);

    // Clearing the output deallocates the node but leaves the engine running.
    engine.setOutputNode(nullptr);
    EXPECT_EQ(second->deallocations, 1);
    EXPECT_EQ(engine.outputNode(), nullptr);
    EXPECT_TRUE(engine.isRunning());
}

TEST(OfflineRenderNodes, RestartKeepsTheNodesResourcesUnlessTheFormatChanged) {
    auto driver = std::make_shared<OfflineDriver>();
    AudioEngine engine(driver, {44100.0, 64});
    auto node = std::make_shared<SineNode>();
    engine.setOutputNode(node);
    ASSERT_TRUE(engine.start());
    // Stopping and starting again with the same format keeps the node's allocation, so the count
    // stays at 1.
    engine.stop();
    ASSERT_TRUE(engine.start());
    EXPECT_EQ(node->allocations, 1);

    // A buffer that is no multiple of 16 frames is rounded up to one.
    engine.setFormat({44100.0, 250});
    // 250 becomes 256, the next multiple of 16; the format change while running deallocates once
    // and allocates again at the new block size, which the 1024-frame render then uses.
    EXPECT_EQ(engine.format().bufferFrames, 256);
    EXPECT_TRUE(engine.isRunning());
    EXPECT_EQ(node->allocations, 2);
    EXPECT_EQ(node->deallocations, 1);
    EXPECT_EQ(node->maximumFrames(), 256);
    driver->render(1024);
    EXPECT_EQ(node->lastBlockFrames.load(), 256);
    EXPECT_EQ(node->badRenders.load(), 0);
}

TEST(OfflineRenderNodes, NodeThatCannotAllocateFailsTheStart) {
    auto driver = std::make_shared<OfflineDriver>();
    AudioEngine engine(driver, {44100.0, 64});
    auto node = std::make_shared<SineNode>();
    // A start whose node cannot allocate returns false, leaves a description in the error and
    // never starts the driver.
    node->failAllocation = true;
    engine.setOutputNode(node);
    foundation::Error error;
    EXPECT_FALSE(engine.start(&error));
    EXPECT_FALSE(engine.isRunning());
    EXPECT_FALSE(error.localizedDescription.empty());
    EXPECT_FALSE(driver->isStarted());
}

TEST(OfflineRenderFile, WavFileHoldsTheRenderedFrames) {
    TemporaryDirectory folder;
    auto driver = std::make_shared<OfflineDriver>();
    AudioEngine engine(driver, {48000.0, 512});
    auto node = std::make_shared<SineNode>();
    engine.setOutputNode(node);
    ASSERT_TRUE(engine.start());

    auto path = folder.file("render.wav").string();
    // Checks every 97th frame of each channel; EXPECT_FLOAT_EQ allows a few units in the last
    // place instead of identical bits.
    ASSERT_TRUE(driver->renderToFile(path, 4800));
    auto file = AudioFile::open(path);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->sampleRate(), 48000.0);
    EXPECT_EQ(file->frameCount(), 4800);
    auto channels = file->readChannels();
    ASSERT_TRUE(channels && channels->size() == 2u);
    for (int ch = 0; ch < 2; ++ch)
        for (int64_t i = 0; i < 4800; i += 97)
            EXPECT_FLOAT_EQ((*channels)[ch][i], delayed(*node, engine, ch, i));
}

TEST(WavWriterTest, SixteenBitFileClipsAndRoundTrips) {
    TemporaryDirectory folder;
    auto path = folder.file("clip.wav").string();
    // 1.5 and -2.0 lie beyond full scale and are expected back clipped to 1.0 and -1.0, within
    // 1/32768, the size of one 16-bit step.
    std::vector<std::vector<float>> channels = {{0.0f, 0.5f, -0.5f, 1.5f, -2.0f}};
    ASSERT_TRUE(WavWriter::write(path, channels, 22050.0, nullptr, WavWriter::SampleFormat::pcm16));
    auto file = AudioFile::open(path);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->sampleRate(), 22050.0);
    auto read = file->readChannels();
    ASSERT_TRUE(read && read->size() == 1u && (*read)[0].size() == 5u);
    const float expected[] = {0.0f, 0.5f, -0.5f, 1.0f, -1.0f};
    for (int i = 0; i < 5; ++i)
        EXPECT_NEAR((*read)[0][i], expected[i], 1.0 / 32768) << i;
}

TEST(WavWriterTest, RefusesUnwritablePathsAndRaggedChannels) {
    TemporaryDirectory folder;
    foundation::Error error;
    // The folder "missing" does not exist inside the temporary directory, so the write fails with
    // writeFailed in the audio file domain.
    EXPECT_FALSE(WavWriter::write(folder.file("missing/out.wav").string(), {{0.0f}}, 44100.0, &error));
    EXPECT_EQ(error.domain, audioFileErrorDomain);
    EXPECT_EQ(error.code, int(AudioFileError::writeFailed));

    // Resets the error so that the next check reads only the code set by the second write.
    error = {};
    // Channels of unequal length (two frames and one) are refused, and no file is left behind.
    EXPECT_FALSE(
        WavWriter::write(folder.file("ragged.wav").string(), {{0.0f, 0.1f}, {0.0f}}, 44100.0, &error));
    EXPECT_EQ(error.code, int(AudioFileError::writeFailed));
    EXPECT_FALSE(std::filesystem::exists(folder.file("ragged.wav")));
}

} // namespace
} // namespace audio
