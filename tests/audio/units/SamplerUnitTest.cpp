/*
 * Tests SamplerUnit's loading of fixture sine banks in sf2 and dls, of instrument files through a
 * process-wide loader hook, and of the output it renders. The checked output covers pitch by note
 * and global tuning, fading after a stop, and choice of program and bank. It also covers errors
 * for broken, missing or non-plain files. Each case loads a fresh unit, allocates render
 * resources, starts a note and renders offline. It then measures the result by zero crossings or
 * RMS. After a failed load, isLoaded must be false and a started note must render exact silence.
 */
#include "audio/units/SamplerUnit.h"

#include "tests/TestSupport/OfflineRender.h"
#include "tests/TestSupport/PitchMeasure.h"
#include "tests/TestSupport/SoundBankFixture.h"
#include "tests/TestSupport/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr double rate = 48000;

class SamplerUnitTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The last argument is the program written into the bank; loading program 0 in bank 0
        // finds it.
        sound_bank_fixture::writeSf2((dir_ / "sine.sf2").string(), 0);
        sound_bank_fixture::writeDls((dir_ / "sine.dls").string(), 0);
    }

    std::string bank(const char* name) const { return (dir_ / name).string(); }

    TemporaryDirectory folder_;
    const fs::path dir_{folder_.path()};
};

// Frequency of the steady part of a note rendered by a freshly loaded unit.
double renderedFrequency(audio::SamplerUnit& unit, int note, double cents = 0) {
    unit.allocateRenderResources(rate, 2, 512);
    unit.setGlobalTuning(cents);
    unit.startNote(note, 100);
    // Half a second, 24000 frames, is rendered.
    const auto out = tessaly::test::renderNode(unit, int(rate / 2));
    // Skips the first 4800 frames (0.1 s at 48 kHz) so the attack doesn't skew the crossing count.
    return pitch_measure::frequency(std::span(out.left).subspan(4800), rate);
}

} // namespace

TEST_F(SamplerUnitTest, SoundBanksPlayTheRightPitch) {
    struct Case {
        const char* file;
        int note;
        double cents;
        double expected;
    };
    // Note 81 is an octave above 69 (880 Hz) and note 57 an octave below (220 Hz). 250 cents give
    // 440·2^(2.5/12) ≈ 508.4 Hz, and -1230 cents give 440·2^(-1.025) ≈ 216.2 Hz.
    for (const Case& c :
         {Case{"sine.sf2", 69, 0, 440.0}, Case{"sine.sf2", 81, 0, 880.0},
          Case{"sine.sf2", 69, 250, 440.0 * std::pow(2.0, 2.5 / 12)},
          Case{"sine.sf2", 69, -1230, 440.0 * std::pow(2.0, -12.3 / 12)}, Case{"sine.dls", 69, 0, 440.0},
          Case{"sine.dls", 57, 0, 220.0}, Case{"sine.dls", 69, 50, 440.0 * std::pow(2.0, 0.5 / 12)}}) {
        audio::SamplerUnit unit;
        const auto error = unit.loadSoundBank(bank(c.file), 0, 0);
        ASSERT_FALSE(error) << c.file << ": " << error->localizedDescription;
        const double f = renderedFrequency(unit, c.note, c.cents);
        // The 3-cent tolerance is measured in cents, so it scales with the pitch.
        EXPECT_NEAR(pitch_measure::cents(f, c.expected), 0.0, 3.0)
            << c.file << " note " << c.note << " tuned " << c.cents << ": " << f << " Hz";
    }
}

TEST_F(SamplerUnitTest, StoppedNoteFadesAndTuningReachesSoundingNotes) {
    audio::SamplerUnit unit;
    ASSERT_FALSE(unit.loadSoundBank(bank("sine.sf2"), 0, 0));
    unit.allocateRenderResources(rate, 2, 256);
    unit.startNote(69, 127);
    // 9600 frames, 0.2 s, pulled in 256-frame blocks to match the size allocated above.
    const auto before = tessaly::test::renderNode(unit, 9600, 256);
    EXPECT_GT(pitch_measure::rms(before.left), 0.01);

    // Retuning by 1200 cents must move the already sounding note up an octave to 880 Hz; the first
    // 2400 frames (0.05 s) are skipped before measuring.
    unit.setGlobalTuning(1200);
    const auto octave = tessaly::test::renderNode(unit, 9600, 256);
    EXPECT_NEAR(pitch_measure::frequency(std::span(octave.left).subspan(2400), rate), 880.0, 3.0);

    unit.stopNote(69);
    // Half a second lets the release finish; the 0.1 s after it must fall below 1e-4 RMS.
    tessaly::test::renderNode(unit, 24000, 256);
    const auto after = tessaly::test::renderNode(unit, 4800, 256);
    EXPECT_LT(pitch_measure::rms(after.left), 1e-4);
}

TEST_F(SamplerUnitTest, SelectsTheRequestedProgramAndBank) {
    sound_bank_fixture::writeSf2(bank("five.sf2"), 5);
    audio::SamplerUnit five;
    // An empty result means the load succeeded.
    EXPECT_FALSE(five.loadSoundBank(bank("five.sf2"), 5, 0));
    audio::SamplerUnit missingProgram;
    const auto error = missingProgram.loadSoundBank(bank("five.sf2"), 4, 0);
    ASSERT_TRUE(error);
    EXPECT_NE(error->localizedDescription.find("no program 4"), std::string::npos)
        << error->localizedDescription;
    audio::SamplerUnit missingBank;
    // The file has no bank 3, so this load must fail too.
    EXPECT_TRUE(missingBank.loadSoundBank(bank("five.sf2"), 5, 3));
}

TEST_F(SamplerUnitTest, BrokenBanksFailWithADescriptionAndStaySilent) {
    // broken.sf2 starts like a RIFF file but holds no bank, broken.dls is empty, and missing.sf2
    // is never written.
    std::ofstream(bank("broken.sf2")) << "RIFF this is no sound bank";
    std::ofstream(bank("broken.dls")) << "";
    for (const char* name : {"broken.sf2", "broken.dls", "missing.sf2"}) {
        audio::SamplerUnit unit;
        const auto error = unit.loadSoundBank(bank(name), 0, 0);
        ASSERT_TRUE(error) << name;
        EXPECT_EQ(error->domain, "SamplerUnit");
        EXPECT_NE(error->localizedDescription.find(name), std::string::npos) << error->localizedDescription;
        EXPECT_FALSE(unit.isLoaded());
        // Allocation and notes still work on an unloaded unit; they must just render exact zeros.
        unit.allocateRenderResources(rate, 2, 512);
        unit.startNote(60, 100);
        EXPECT_EQ(pitch_measure::rms(tessaly::test::renderNode(unit, 2048).left), 0.0) << name;
    }
}

// The platform plays no instrument file by itself: without a registered loader the load fails
// with a description, and a registered one receives the path and the Documents folder.
TEST_F(SamplerUnitTest, InstrumentFilesLoadThroughTheRegisteredLoader) {
    audio::SamplerUnit unit;
    // The loader is static and shared by every unit, so it is cleared before and after the case.
    audio::SamplerUnit::setInstrumentFileLoader(nullptr);
    const auto missing = unit.loadInstrumentFile(bank("piano.exs"));
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->domain, "SamplerUnit");
    EXPECT_FALSE(unit.isLoaded());

    std::string askedPath, askedDocuments;
    audio::SamplerUnit::setInstrumentFileLoader(
        [&](const std::string& path, const std::string& documents, foundation::Error* error) {
            askedPath = path;
            askedDocuments = documents;
            *error = foundation::Error{"Loader", 7, {}, "no such instrument"};
            // An empty source with the error filled in makes the load fail with the loader's own
            // error, domain "Loader".
            return std::unique_ptr<audio::SamplerUnitSource>();
        });
    const auto failed = unit.loadInstrumentFile(bank("piano.exs"), "/documents");
    // Cleared before the asserts, because a failing ASSERT returns and would leave a loader
    // registered that captures dead locals.
    audio::SamplerUnit::setInstrumentFileLoader(nullptr);
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->domain, "Loader");
    EXPECT_EQ(askedPath, bank("piano.exs"));
    EXPECT_EQ(askedDocuments, "/documents");
    EXPECT_FALSE(unit.isLoaded());
}

TEST_F(SamplerUnitTest, RealGeneralMidiBankSounds) {
    const std::string path = "/usr/share/sounds/sf2/TimGM6mb.sf2";
    if (!fs::exists(path)) GTEST_SKIP() << "timgm6mb-soundfont is not installed";
    for (const int program : {0, 40}) {
        audio::SamplerUnit unit;
        ASSERT_FALSE(unit.loadSoundBank(path, program, 0));
        unit.allocateRenderResources(rate, 1, 512);
        unit.startNote(60, 114);
        EXPECT_GT(pitch_measure::rms(tessaly::test::renderNode(unit, 9600).left), 0.005) << program;
    }
    audio::SamplerUnit drums;
    // Bank 128 holds percussion in General MIDI sound banks; note 38 is a snare there.
    ASSERT_FALSE(drums.loadSoundBank(path, 0, 128));
    drums.allocateRenderResources(rate, 2, 512);
    drums.startNote(38, 114);
    EXPECT_GT(pitch_measure::rms(tessaly::test::renderNode(drums, 4800).left), 0.005);
}

TEST_F(SamplerUnitTest, OnlyPlainFilesAreHandedToTheSoundBankReader) {
    // A pipe without a writer would hold the reader for ever; a folder is no bank either.
    const fs::path pipe = dir_ / "pipe.sf2";
    // A named pipe with read and write for the owner only; the test stops if it can't be made.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    fs::create_directories(dir_ / "folder.dls");
    for (const fs::path& path : {pipe, dir_ / "folder.dls"}) {
        audio::SamplerUnit unit;
        const auto error = unit.loadSoundBank(path.string(), 0, 0);
        ASSERT_TRUE(error) << path;
        EXPECT_NE(error->localizedDescription.find(path.string()), std::string::npos)
            << error->localizedDescription;
    }
}
