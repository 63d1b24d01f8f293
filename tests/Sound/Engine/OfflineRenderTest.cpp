/*
 * Writes a one-second 44.1 kHz 16-bit sine at note 60's frequency to a temporary WAV file, opens
 * it and loads it into the sampler as note 60 for keys up to 127 and every velocity. It then plays
 * note 72 through an audio engine pulled by an offline driver at 48 kHz. Note 72 is an octave up,
 * so about 523.25 Hz is expected; if the file's 44.1 kHz rate were not converted to 48 kHz, the
 * pitch would be off by 48000/44100, near 569 Hz.
 */
#include "Sound/Engine/TSSampler.h"
#include "audio/AudioFile.h"
#include "audio/io/AudioEngine.h"
#include "audio/io/OfflineDriver.h"
#include "audio/io/WavWriter.h"
#include "tests/TestSupport/Engine/EngineTestSupport.h"
#include "tests/TestSupport/PitchMeasure.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

namespace tessaly {
namespace {

TEST(OfflineRenderTest, SamplerLoadsAWavFileAndPlaysThroughTheOutputEngine) {
    // The process id in the name keeps test runs in parallel processes from sharing one file.
    const auto path =
        std::filesystem::temp_directory_path() / ("engine-offline-" + std::to_string(getpid()) + ".wav");
    ASSERT_TRUE(audio::WavWriter::write(path.string(), {test::sine(test::noteFrequency(60), 44100.0, 44100)},
                                        44100.0, nullptr, audio::WavWriter::SampleFormat::pcm16));
    foundation::Error error;
    const auto file = audio::AudioFile::open(path.string(), &error);
    ASSERT_NE(file, nullptr) << error.localizedDescription;

    std::shared_ptr<TSSampler> sampler = test::makeSampler(0.1);
    TSSampleDescriptor descriptor;
    descriptor.noteNumber = 60;
    descriptor.noteFrequency = test::noteFrequency(60);
    descriptor.maximumNoteNumber = 127;
    descriptor.minimumVelocity = -1;
    descriptor.maximumVelocity = -1;
    sampler->loadSampleFile(descriptor, file);
    sampler->buildSimpleKeyMap();

    auto driver = std::make_shared<audio::OfflineDriver>();
    audio::AudioEngine engine(driver, audio::AudioFormat{48000.0, 256});
    engine.setOutputNode(sampler);
    ASSERT_TRUE(engine.start(&error)) << error.localizedDescription;
    sampler->play(72, 127);
    const auto channels = driver->render(24000);
    engine.stop();
    std::filesystem::remove(path);

    ASSERT_EQ(channels.size(), 2u);
    // The first 2000 frames are left out so that the attack does not disturb the pitch estimate
    // over the remaining 22000.
    EXPECT_NEAR(pitch_measure::frequency(std::span(channels[0]).subspan(2000, 22000), 48000.0), 523.2511,
                0.5);
    EXPECT_NEAR(test::peak(channels[1], 2000), 0.5, 0.01);
}

} // namespace
} // namespace tessaly
