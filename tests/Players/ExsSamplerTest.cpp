/*
 * Checks the exs sampler through a SamplerUnit by loading generated exs instruments and rendering
 * them offline: pitch, zone choice by key and velocity, volume, loop, pan, one-shot release,
 * clamping of bad sample points, load errors and sample sharing. Each test builds a File from
 * sineInstrument, changes a few fields, writes it with save and then either calls play or drives a
 * SamplerUnit directly. SetUp must run first, because it registers the sampler and writes the sine
 * samples that every instrument refers to. Each test gets its own temporary folder, which TearDown
 * deletes.
 */
#include "Players/ExsSampler.h"
#include "audio/units/SamplerUnit.h"

#include "audio/io/WavWriter.h"
#include "tests/TestSupport/ExsFixture.h"
#include "tests/TestSupport/OfflineRender.h"
#include "tests/TestSupport/PitchMeasure.h"
#include "tests/TestSupport/TestSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include <unistd.h>

namespace fs = std::filesystem;
using exs_fixture::File;

namespace {

// Every sample file is written at this rate, and every render runs at it, so a sample plays back
// at its recorded pitch.
constexpr double rate = 44100;

class ExsSamplerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Registration comes before any loadInstrumentFile call in the test.
        tessaly::registerExsSampler();
        // The process id and the test name keep concurrent runs and separate tests from sharing,
        // or deleting, one folder.
        dir_ = fs::temp_directory_path() / ("exs-sampler-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_ / "Samples");
        // Both samples are one second long (44100 frames): a.wav is the 440 Hz sound of sample 0,
        // and b.wav is the 660 Hz sound that the velocity test adds as sample 1.
        writeSine("a.wav", 440.0, 44100);
        writeSine("b.wav", 660.0, 44100);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Every channel gets the same sine, so a stereo file has identical left and right signals; the
    // pan test depends on that.
    void writeSine(const std::string& name, double frequency, int frames, int channels = 1) {
        const std::vector<std::vector<float>> data(static_cast<std::size_t>(channels),
                                                   tessaly::test::sine(frequency, rate, frames));
        audio::WavWriter::write((dir_ / "Samples" / name).string(), data, rate, nullptr,
                                audio::WavWriter::SampleFormat::pcm16);
    }

    // The exs file lies beside a folder of samples; its stored folder points elsewhere, as
    // a file from another machine does.
    std::string save(const File& file) {
        // Every call writes to the same Instrument.exs, so the newest File replaces the one before
        // and the next load reads it.
        const auto bytes = file.bytes();
        const fs::path path = dir_ / "Instrument.exs";
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return path.string();
    }

    // The measured pitch in Hz and the RMS level of one rendered channel; a level of exactly 0
    // means the note made no sound.
    struct Played {
        double frequency = 0;
        double level = 0;
    };

    // Loads the instrument into a fresh unit, sounds one note, renders 22050 frames (half a
    // second) and measures only the left channel after the first 4410 frames (0.1 s), so that the
    // attack does not affect the result. The cents argument sets global tuning before the note
    // starts.
    Played play(const std::string& exs, int note, int velocity = 100, double cents = 0) {
        audio::SamplerUnit unit;
        const auto error = unit.loadInstrumentFile(exs);
        // A load error is reported, but the render still runs, so a failed load shows up as
        // silence instead of stopping the test.
        EXPECT_FALSE(error) << (error ? error->localizedDescription : "");
        unit.allocateRenderResources(rate, 2, 512);
        unit.setGlobalTuning(cents);
        unit.startNote(note, velocity);
        const auto out = tessaly::test::renderNode(unit, 22050);
        const auto steady = std::span(out.left).subspan(4410);
        return {pitch_measure::frequency(steady, rate), pitch_measure::rms(steady)};
    }

    fs::path dir_;
};

// One zone with root 69 covering keys 48 to 84, playing a.wav. The folder stored for the sample is
// not the test folder, so playback works only if the loader finds the Samples folder beside the
// exs file.
File sineInstrument() {
    File f;
    f.zones[0].root = 69;
    f.zones[0].keyLow = 48;
    f.zones[0].keyHigh = 84;
    f.samples[0].frames = 44100;
    f.samples[0].folder = "/Users/someone/Library/Samples";
    return f;
}

// Example: shifted(440, -7) = 440 * 2^(-7/12), about 293.66 Hz, a fifth below A4.
double shifted(double frequency, double semitones) {
    return frequency * std::pow(2.0, semitones / 12.0);
}

} // namespace

TEST_F(ExsSamplerTest, ZonesPlayAtTheirPitch) {
    struct Case {
        const char* label;
        int fine;
        int coarse;
        int note;
        double cents;
        double expected;
    };
    // Fine tune is counted in cents (30 means 0.3 semitone), coarse tune in semitones, and global
    // tuning in cents (250 means 2.5 semitones). Note 81 lies 12 keys above root 69, so it doubles
    // the pitch to 880 Hz.
    for (const Case& c : {Case{"root", 0, 0, 69, 0, 440.0}, Case{"octave up", 0, 0, 81, 0, 880.0},
                          Case{"fifth down", 0, 0, 62, 0, shifted(440.0, -7)},
                          Case{"fine tune", 30, 0, 69, 0, shifted(440.0, 0.3)},
                          Case{"coarse tune", 0, -2, 69, 0, shifted(440.0, -2)},
                          Case{"global tuning", 0, 0, 69, 250, shifted(440.0, 2.5)}}) {
        File f = sineInstrument();
        f.zones[0].fine = int8_t(c.fine);
        f.zones[0].coarse = int8_t(c.coarse);
        const auto played = play(save(f), c.note, 100, c.cents);
        // Each case must land within 3 cents of its expected pitch.
        EXPECT_NEAR(pitch_measure::cents(played.frequency, c.expected), 0.0, 3.0)
            << c.label << ": " << played.frequency << " Hz";
    }
}

TEST_F(ExsSamplerTest, KeyAndVelocityRangesChooseTheZone) {
    File f = sineInstrument();
    // The two zones share keys and divide velocity at 63/64. Velocity 40 must choose the quiet
    // zone, which plays a.wav, and velocity 100 the loud zone, which plays b.wav.
    f.zones[0].velocityHigh = 63;
    exs_fixture::Zone loud = f.zones[0];
    loud.name = "loud";
    loud.velocityLow = 64;
    loud.velocityHigh = 127;
    loud.sample = 1;
    f.zones.push_back(loud);
    exs_fixture::Sample b;
    b.name = b.fileName = "b.wav";
    b.frames = 44100;
    f.samples.push_back(b);
    const std::string exs = save(f);

    EXPECT_NEAR(play(exs, 69, 40).frequency, 440.0, 1.5);
    EXPECT_NEAR(play(exs, 69, 100).frequency, 660.0, 2.0);
    // Keys 47 and 85 lie just outside 48 to 84. The level must be exactly zero, which shows that
    // no zone sounds there.
    EXPECT_EQ(play(exs, 47).level, 0.0) << "below the zones' key range";
    EXPECT_EQ(play(exs, 85).level, 0.0) << "above the zones' key range";
}

TEST_F(ExsSamplerTest, FixedPitchVolumeAndLoop) {
    File fixed = sineInstrument();
    // The test expects this flag value to make the zone fixed pitch, so key 75 still sounds the
    // 440 Hz root.
    fixed.zones[0].flags = 0x02;
    EXPECT_NEAR(play(save(fixed), 75).frequency, 440.0, 1.5) << "fixed pitch sounds the root on every key";

    // The reference level is an unchanged instrument at its root key; each case compares its level
    // with this one in decibels.
    const double full = play(save(sineInstrument()), 69).level;
    struct Volume {
        int8_t zone, group;
        int16_t master;
        double expectedDb;
    };
    // Volumes beyond what the sampler offers (zone +12, group +24, master +12 dB) are held there.
    for (const Volume& v : {Volume{-6, 0, 0, -6}, Volume{0, -3, -3, -6}, Volume{127, 0, 0, 12},
                            Volume{0, 127, 0, 24}, Volume{0, 0, 32767, 12}, Volume{-128, 0, 0, -96}}) {
        File f = sineInstrument();
        f.zones[0].volume = v.zone;
        f.groups[0].volume = v.group;
        // The master volume is sent as instrument parameter 7 only when it is nonzero, so the
        // other cases keep the default parameter list.
        if (v.master != 0) f.parameters = {{7, v.master}};
        EXPECT_NEAR(20 * std::log10(play(save(f), 69).level / full), v.expectedDb, 0.3)
            << int(v.zone) << " " << int(v.group) << " " << v.master;
    }

    // A tenth of a second of sample, looped on whole cycles, still sounds after half a second.
    writeSine("a.wav", 441.0, 4410);
    File looped = sineInstrument();
    looped.samples[0].frames = 4410;
    looped.zones[0].root = 69;
    looped.zones[0].loop = true;
    looped.zones[0].loopStart = 1000;
    looped.zones[0].loopEnd = 4000;
    EXPECT_GT(play(save(looped), 69).level, 0.1);
    looped.zones[0].loop = false;
    // Without the loop, the 4410-frame sample has ended before the measured part of the render
    // begins, so the level must be exactly 0.
    EXPECT_EQ(play(save(looped), 69).level, 0.0);
}

TEST_F(ExsSamplerTest, PanPlacesTheSampleAndNeverInvertsAChannel) {
    struct Case {
        int channels;
        int pan;
        bool leftSounds, rightSounds;
    };
    // Each pan is tried with both mono and stereo files. Both -100 and -128 must give hard left
    // and 127 hard right, and 0 must leave both sides sounding.
    for (const Case& c : {Case{1, 0, true, true}, Case{1, -100, true, false}, Case{1, 127, false, true},
                          Case{2, 0, true, true}, Case{2, -128, true, false}, Case{2, 127, false, true}}) {
        writeSine("a.wav", 440.0, 44100, c.channels);
        File f = sineInstrument();
        f.samples[0].channels = uint32_t(c.channels);
        f.zones[0].pan = int8_t(c.pan);
        audio::SamplerUnit unit;
        ASSERT_FALSE(unit.loadInstrumentFile(save(f)));
        unit.allocateRenderResources(rate, 2, 512);
        unit.startNote(69, 100);
        // 8820 frames (0.2 s) are rendered and the second half is measured; 0.05 RMS is the line
        // between a sounding side and a silent one.
        const auto out = tessaly::test::renderNode(unit, 8820);
        const auto left = std::span(out.left).subspan(4410), right = std::span(out.right).subspan(4410);
        EXPECT_EQ(pitch_measure::rms(left) > 0.05, c.leftSounds) << c.channels << " / " << c.pan;
        EXPECT_EQ(pitch_measure::rms(right) > 0.05, c.rightSounds) << c.channels << " / " << c.pan;
        // A sounding side follows the sample, never its inverse.
        double correlation = 0;
        for (std::size_t i = 0; i < left.size(); ++i)
            correlation += double(left[i]) * right[i];
        // Because the channels of the source are identical, a negative sum of products would mean
        // one side plays the inverted signal.
        EXPECT_GE(correlation, 0.0) << c.channels << " / " << c.pan;
    }
}

TEST_F(ExsSamplerTest, UnplayableInstrumentsFailWithADescription) {
    File missingSample = sineInstrument();
    missingSample.samples[0].fileName = "nowhere.wav";
    // The file has an .exs name but contains plain text, so the loader must reject its contents
    // and not just its name.
    std::ofstream(dir_ / "script.exs") << "defmodule Hello do\nend\n";
    for (const std::string& path :
         {save(missingSample), (dir_ / "script.exs").string(), (dir_ / "none.exs").string()}) {
        audio::SamplerUnit unit;
        const auto error = unit.loadInstrumentFile(path);
        ASSERT_TRUE(error) << path;
        EXPECT_FALSE(error->localizedDescription.empty());
        // A failed load must also leave the unit without an instrument.
        EXPECT_FALSE(unit.isLoaded());
    }
}

TEST_F(ExsSamplerTest, PointsOutsideTheSampleAreClamped) {
    struct Case {
        uint32_t start, end, loopStart, loopEnd;
    };
    for (const Case& c :
         {Case{100000, 5, 0, 999999}, Case{0, 999999, 50000, 10}, Case{44099, 0, 1, 2}, Case{10, 20, 0, 0}}) {
        File f = sineInstrument();
        f.zones[0].start = c.start;
        f.zones[0].end = c.end;
        f.zones[0].loop = true;
        f.zones[0].loopStart = c.loopStart;
        f.zones[0].loopEnd = c.loopEnd;
        const auto played = play(save(f), 69);
        EXPECT_TRUE(std::isfinite(played.level)) << c.start << " " << c.end;
    }
}

TEST_F(ExsSamplerTest, OneShotZonesPlayOnAfterNoteOff) {
    // The two flag values differ only in their lowest bit, which the test expects to turn one-shot
    // playback on.
    for (const bool oneShot : {false, true}) {
        File f = sineInstrument();
        f.zones[0].flags = oneShot ? 0x09 : 0x08;
        audio::SamplerUnit unit;
        ASSERT_FALSE(unit.loadInstrumentFile(save(f)));
        unit.allocateRenderResources(rate, 2, 512);
        unit.startNote(69, 100);
        // 2048 frames sound before note-off. The second render of 22050 frames is measured only
        // over its last 4410 frames (from frame 17640), when 24098 frames of the one-second sample
        // have played. A one-shot zone is still playing at that point, while a released zone has
        // already faded.
        tessaly::test::renderNode(unit, 2048);
        unit.stopNote(69);
        const auto after = tessaly::test::renderNode(unit, 22050);
        const double level = pitch_measure::rms(std::span(after.left).subspan(17640));
        if (oneShot)
            EXPECT_GT(level, 0.1) << "a one-shot zone plays its sample out";
        else
            EXPECT_LT(level, 1e-3) << "a released zone fades";
    }
}

TEST_F(ExsSamplerTest, KeysOfAFixedPitchZoneShareOneCopyOfTheSample) {
    File fixed = sineInstrument();
    fixed.zones[0].flags = 0x02;
    // Keys 0 to 127 give 128 buffers, one per key, even though they all play the same sample.
    fixed.zones[0].keyLow = 0;
    fixed.zones[0].keyHigh = 127;
    foundation::Error error;
    // The empty second argument and the error out-parameter are passed to ExsSampler::load
    // directly, without a SamplerUnit, so that its buffer counts can be read.
    const auto sampler = tessaly::ExsSampler::load(save(fixed), "", &error);
    ASSERT_TRUE(sampler) << error.localizedDescription;
    EXPECT_EQ(sampler->bufferCount(), 128);
    // One stereo copy of the 44100 frames, not one per key.
    EXPECT_EQ(sampler->loadedSampleValueCount(), 2 * 44100);
    // Keys 30 and 100 lie far from the root on either side and must both sound 440 Hz.
    EXPECT_NEAR(play(save(fixed), 30).frequency, 440.0, 1.5);
    EXPECT_NEAR(play(save(fixed), 100).frequency, 440.0, 1.5);
}
