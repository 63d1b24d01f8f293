/*
 * Tests AudioPlayer and the playback sinks. The player decodes a file into a PlaybackClip, reports
 * unreadable files as AudioFileError codes, and asks the shared PlaybackSink to start and stop one
 * voice. EnginePlaybackSink opens its driver with the first voice and closes it with the last one.
 * It mixes voices, resamples clips to the output rate and feeds an optional capture ahead of the
 * output latency. An offline driver renders on demand so the output can be measured.
 */
#include "audio/player/AudioPlayer.h"
#include "audio/io/AudioDriver.h"
#include "audio/io/AudioFileError.h"
#include "audio/io/OfflineDriver.h"
#include "audio/player/EnginePlaybackSink.h"
#include "audio/player/PlaybackCapture.h"

#include "tests/TestSupport/PitchMeasure.h"
#include "tests/TestSupport/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>

namespace {

// Root mean square of the samples in [from, to).
double rms(const std::vector<float>& signal, std::size_t from, std::size_t to) {
    return pitch_measure::rms(std::span(signal).subspan(from, to - from));
}

double frequency(const std::vector<float>& signal, std::size_t from, std::size_t to, double sampleRate) {
    return pitch_measure::frequency(std::span(signal).subspan(from, to - from), sampleRate);
}

const std::string shortSample = std::string(TESSALY_RESOURCES) + "/Short Samples/Grand Piano/64.m4a";

// Builds a clip of sampleRate * seconds frames, truncated, with the same sine in every channel.
// For example, 22050 * 0.25 gives 5512 frames.
std::shared_ptr<audio::PlaybackClip> sineClip(double frequency, double amplitude, double sampleRate,
                                              double seconds, int channels = 1) {
    auto clip = std::make_shared<audio::PlaybackClip>();
    clip->sampleRate = sampleRate;
    const auto frames = static_cast<size_t>(sampleRate * seconds);
    clip->channels.assign(size_t(channels), std::vector<float>(frames));
    for (auto& channel : clip->channels)
        for (size_t i = 0; i < frames; ++i)
            channel[i] = float(amplitude * std::sin(2 * M_PI * frequency * double(i) / sampleRate));
    return clip;
}

// Records what players ask of the sound device.
class RecordingSink : public audio::PlaybackSink {
public:
    // When fail is set, it reports code 9 and records nothing. Otherwise it records the voice and
    // succeeds only for a non-null clip.
    bool startVoice(VoiceId voice, std::shared_ptr<const audio::PlaybackClip> clip,
                    foundation::Error* error) override {
        if (fail) {
            if (error) error->code = 9;
            return false;
        }
        started.push_back(voice);
        return clip != nullptr;
    }
    void stopVoice(VoiceId voice) override { stopped.push_back(voice); }

    std::vector<VoiceId> started, stopped;
    bool fail = false;
};

class AudioPlayerTest : public ::testing::Test {
protected:
    // Players reach the sink through the shared slot, so the fixture installs its recorder before
    // each test and clears it afterwards.
    void SetUp() override { audio::PlaybackSink::setShared(sink); }
    void TearDown() override { audio::PlaybackSink::setShared(nullptr); }
    std::shared_ptr<RecordingSink> sink = std::make_shared<RecordingSink>();
};

TEST_F(AudioPlayerTest, DecodesTheShortSampleWithTheMpeg4Hint) {
    foundation::Error error;
    auto player = audio::AudioPlayer::make(shortSample, audio::fileTypeAppleM4A, &error);
    ASSERT_TRUE(player) << error.localizedDescription;
    EXPECT_EQ(player->clip().sampleRate, 44100);
    EXPECT_EQ(player->clip().channels.size(), 2u);
    EXPECT_NEAR(player->duration(), 1.0, 0.05);
    EXPECT_GT(rms(player->clip().channels[0], 0, 22050), 0.01);
    EXPECT_FALSE(player->isPlaying());
}

TEST_F(AudioPlayerTest, UnreadableFilesAreReported) {
    TemporaryDirectory folder;
    foundation::Error missing;
    EXPECT_FALSE(audio::AudioPlayer::make(folder.file("60.m4a").string(), audio::fileTypeAppleM4A, &missing));
    EXPECT_EQ(missing.domain, audio::audioFileErrorDomain);
    EXPECT_EQ(missing.code, int(audio::AudioFileError::fileNotFound));

    std::ofstream(folder.file("text.m4a").string()) << "not audio";
    foundation::Error garbage;
    EXPECT_FALSE(
        audio::AudioPlayer::make(folder.file("text.m4a").string(), audio::fileTypeAppleM4A, &garbage));
    EXPECT_EQ(garbage.code, int(audio::AudioFileError::unsupportedFormat));
}

TEST_F(AudioPlayerTest, PlaysOnceUntilStoppedOrGone) {
    auto player = audio::AudioPlayer::make(shortSample, audio::fileTypeAppleM4A);
    ASSERT_TRUE(player);
    EXPECT_TRUE(player->play());
    // A second play while already playing starts no new voice.
    EXPECT_TRUE(player->play());
    EXPECT_TRUE(player->isPlaying());
    EXPECT_EQ(sink->started.size(), 1u);
    player->stop();
    player->stop();
    // The repeated stop sends only one stop, so the stopped list matches the single started voice.
    EXPECT_EQ(sink->stopped, sink->started);
    EXPECT_TRUE(player->play());
    player.reset();
    // Destroying a playing player stops its second voice.
    EXPECT_EQ(sink->stopped.size(), 2u) << "a player that goes away falls silent";
}

TEST_F(AudioPlayerTest, OutputThatCannotStartIsAFailure) {
    sink->fail = true;
    auto player = audio::AudioPlayer::make(shortSample, audio::fileTypeAppleM4A);
    foundation::Error error;
    EXPECT_FALSE(player->play(&error));
    // The sink's error reaches the caller of play unchanged.
    EXPECT_EQ(error.code, 9);
    EXPECT_FALSE(player->isPlaying());
}

class EnginePlaybackSinkTest : public ::testing::Test {
protected:
    std::shared_ptr<audio::OfflineDriver> driver = std::make_shared<audio::OfflineDriver>();
    audio::EnginePlaybackSink sink{driver};
};

TEST_F(EnginePlaybackSinkTest, VoicesSoundFromTheirStartAndMix) {
    // Starting the first voice must start the driver.
    ASSERT_TRUE(sink.startVoice(1, sineClip(440, 0.25, 44100, 1), nullptr));
    EXPECT_TRUE(driver->isStarted());
    auto alone = driver->render(8192);
    EXPECT_NEAR(frequency(alone[0], 0, 8192, 44100), 440, 5);
    // A sine of amplitude 0.25 has an RMS of 0.25/√2, about 0.177, and the right channel carries
    // it too.
    EXPECT_NEAR(rms(alone[1], 0, 8192), 0.25 / std::sqrt(2), 0.01) << "a mono clip sounds on both sides";
    // The output stage's look-ahead delays everything alike.
    const int latency = sink.engine().latencyFrames();
    // Frame latency holds the sine's first sample, which is 0. Frame latency + 1 holds its second
    // sample, 0.25 · sin(2π·440/44100).
    EXPECT_EQ(alone[0][latency - 1], 0.0f);
    EXPECT_NEAR(alone[0][latency + 1], 0.25 * std::sin(2 * M_PI * 440 / 44100), 1e-6)
        << "from its first frame";

    ASSERT_TRUE(sink.startVoice(2, sineClip(440, 0.25, 44100, 1), nullptr));
    auto both = driver->render(4096);
    // The second voice starts in phase 8192 frames later: the sum is louder than either.
    EXPECT_GT(rms(both[0], 0, 4096), 0.25 / std::sqrt(2) * 1.2);

    sink.stopVoice(1);
    sink.stopVoice(2);
    // The driver stays started until every voice has stopped.
    EXPECT_FALSE(driver->isStarted()) << "the device closes with the last voice";
}

TEST_F(EnginePlaybackSinkTest, ClipsAtAnotherRateKeepTheirPitchAndEndInSilence) {
    ASSERT_TRUE(sink.startVoice(1, sineClip(440, 0.5, 22050, 0.25), nullptr));
    // A quarter second at 22050 Hz plays as about 11025 frames at 44100 Hz, followed by silence.
    // The latency delays the end a little, so the silent span is checked from 11200.
    auto rendered = driver->render(44100 / 2);
    EXPECT_NEAR(frequency(rendered[0], 0, 8192, 44100), 440, 5);
    // An amplitude of 0.5 gives an RMS of about 0.354, so anything above 0.3 means the clip
    // sounded at full level.
    EXPECT_GT(rms(rendered[0], 0, 10000), 0.3);
    EXPECT_EQ(rms(rendered[0], 11200, 22050), 0) << "the clip has ended";
}

TEST_F(EnginePlaybackSinkTest, CaptureHoldsWhatWasPlayed) {
    // At 44100 Hz, 0.1 seconds gives the capture room for 4410 frames.
    auto capture = std::make_shared<audio::PlaybackCapture>(44100, 0.1);
    sink.setCapture(capture);
    auto clip = sineClip(300, 0.5, 44100, 1, 2);
    ASSERT_TRUE(sink.startVoice(1, clip, nullptr));
    auto rendered = driver->render(2048);
    sink.stopVoice(1);
    auto captured = capture->channels();
    ASSERT_EQ(captured[0].size(), 2048u);
    // What was played, ahead of the output by the output stage's look-ahead.
    const auto latency = std::size_t(sink.engine().latencyFrames());
    for (std::size_t c = 0; c < 2; ++c)
        EXPECT_TRUE(std::equal(rendered[c].begin() + latency, rendered[c].end(), captured[c].begin())) << c;
    ASSERT_TRUE(sink.startVoice(2, clip, nullptr));
    driver->render(8192);
    // 2048 + 8192 frames were played, but only the first 4410 are kept.
    EXPECT_EQ(capture->channels()[0].size(), 4410u) << "what does not fit is left out";
}

// A driver whose start always fails and sets a description, used to test how the sink handles
// failure.
class FailingDriver : public audio::AudioDriver {
public:
    bool start(audio::AudioEngine&, const audio::AudioFormat&, foundation::Error* error) override {
        if (error) error->localizedDescription = "no device";
        return false;
    }
    void stop() override {}
};

TEST(EnginePlaybackSinkFailureTest, ADeviceThatCannotOpenPlaysNothing) {
    audio::EnginePlaybackSink sink(std::make_shared<FailingDriver>());
    foundation::Error error;
    EXPECT_FALSE(sink.startVoice(1, sineClip(440, 0.5, 44100, 0.1), &error));
    EXPECT_EQ(error.localizedDescription, "no device");
    // After the driver fails to start, the engine has no output node.
    EXPECT_EQ(sink.engine().outputNode(), nullptr);
}

} // namespace
