/*
 * Checks the shared SoundFontPlayer with SF2 and DLS banks written by the test fixtures: a loaded
 * preset plays at A4, moved by the transposition, and a bank that cannot load leaves the previous
 * unit and instrument in place and reports a short reason. The tests also check that the player
 * raises no alerts itself, and that after unload notes and transposition calls still work without
 * a unit.
 */
#include "Players/SoundFontPlayer.h"

#include "audio/units/SamplerUnit.h"
#include "tests/TestSupport/OfflineRender.h"
#include "tests/TestSupport/PitchMeasure.h"
#include "tests/TestSupport/Sampler/SoundTestEnvironment.h"
#include "tests/TestSupport/Sound/InstrumentFixtures.h"

using namespace tessaly;
namespace fs = std::filesystem;

namespace {

class SoundFontPlayerTest : public SoundTestEnvironment {
protected:
    // The note is started but never stopped. 22050 frames (0.5 s) are rendered and the part after
    // the first 0.1 s is measured.
    double playedFrequency(audio::AudioNode& node, int note) {
        node.allocateRenderResources(44100, 2, 512);
        SoundFontPlayer::shared()->play(note, 0.9);
        const auto out = tessaly::test::renderNode(node, 22050);
        return pitch_measure::frequency(std::span(out.left).subspan(4410), 44100);
    }
};

} // namespace

TEST_F(SoundFontPlayerTest, BanksPlayTheStoredPresetAtTheTransposedTuning) {
    // The SF2 file holds only preset 5, which the last case of the failure test asks for as preset
    // 7.
    sound_bank_fixture::writeSf2(home + "/five.sf2", 5);
    sound_bank_fixture::writeDls(home + "/sine.dls", 0);
    struct Case {
        const char* file;
        InstrumentType type;
        int preset;
        double transpose;
    };
    for (const Case& c :
         {Case{"five.sf2", InstrumentType::sf2, 5, 0.0}, Case{"five.sf2", InstrumentType::sf2, 5, 2.5},
          Case{"sine.dls", InstrumentType::dls, 0, -1.0}}) {
        const auto player = SoundFontPlayer::shared();
        const auto node = player->loadInstrument(
            instrument_fixtures::bankInstrument(home + "/" + c.file, c.type, c.preset));
        player->setTranspose(c.transpose);
        EXPECT_TRUE(alerts.empty()) << c.file;
        // The transposition in semitones becomes global tuning in cents: 2.5 gives 250, and -1.0
        // gives -100.
        EXPECT_EQ(player->sampler()->globalTuning(), c.transpose * 100.0);
        // Example: a transposition of 2.5 expects 440 * 2^(2.5/12), about 507.5 Hz.
        const double expected = 440.0 * std::pow(2.0, c.transpose / 12.0);
        EXPECT_NEAR(pitch_measure::cents(playedFrequency(*node, 69), expected), 0.0, 3.0) << c.file;
    }
}

TEST_F(SoundFontPlayerTest, ABankThatCannotLoadLeavesThePlayerAsItWasAndSaysWhyInPlainWords) {
    sound_bank_fixture::writeSf2(home + "/sine.sf2", 0);
    sound_bank_fixture::writeSf2(home + "/five.sf2", 5);
    std::ofstream(home + "/broken.sf2") << "RIFF....sfbk garbage";
    std::ofstream(home + "/broken.dls") << "RIFF....DLS garbage";
    std::ofstream(home + "/notes.sf2") << "These are my notes, not a sound bank.";
    // A directory with a .dls name, used for the "cannot be read" case next to a file that does
    // not exist.
    fs::create_directories(home + "/folder.dls");
    const auto player = SoundFontPlayer::shared();
    const auto good =
        player->loadInstrument(instrument_fixtures::bankInstrument(home + "/sine.sf2", InstrumentType::sf2));
    ASSERT_TRUE(good);
    EXPECT_FALSE(player->loadFailure());
    struct Case {
        const char* file;
        InstrumentType type;
        int preset;
        const char* reason;
    };
    // Each failure has its own reason: a RIFF header followed by garbage is "damaged", text with
    // no RIFF header is "not a sound bank", a directory or missing file "cannot be read", and a
    // preset the bank lacks is "no preset 7".
    for (const Case& c : {Case{"broken.sf2", InstrumentType::sf2, 0, "damaged"},
                          Case{"broken.dls", InstrumentType::dls, 0, "damaged"},
                          Case{"notes.sf2", InstrumentType::sf2, 0, "not a sound bank"},
                          Case{"folder.dls", InstrumentType::dls, 0, "cannot be read"},
                          Case{"missing.sf2", InstrumentType::sf2, 0, "cannot be read"},
                          Case{"five.sf2", InstrumentType::sf2, 7, "no preset 7"}}) {
        EXPECT_FALSE(player->loadInstrument(
            instrument_fixtures::bankInstrument(home + "/" + c.file, c.type, c.preset)))
            << c.file;
        EXPECT_EQ(player->loadFailure(), (InstrumentLoadFailure{c.file, c.reason}));
        // The title "sine" comes from the stem of sine.sf2 and shows that the earlier instrument
        // is still loaded.
        EXPECT_EQ(player->instrument()->title, "sine") << c.file;
        EXPECT_EQ(player->sampler(), good) << c.file;
    }
    EXPECT_TRUE(alerts.empty()) << "the player shows nothing itself";
    // Before the final render, the kept unit must still play its 440 Hz sine.
    EXPECT_NEAR(playedFrequency(*good, 69), 440.0, 1.5);
}

TEST_F(SoundFontPlayerTest, UnloadDropsTheUnitAndNotesThenDoNothing) {
    sound_bank_fixture::writeSf2(home + "/sine.sf2", 0);
    const auto player = SoundFontPlayer::shared();
    player->loadInstrument(instrument_fixtures::bankInstrument(home + "/sine.sf2", InstrumentType::sf2));
    // After unload the unit is gone, so the play and stop calls that follow must have no effect.
    player->unload();
    EXPECT_FALSE(player->sampler());
    player->play(60, 1.0);
    player->stop(60);
    player->setTranspose(1.0);
    EXPECT_EQ(player->transpose(), 1.0);
}
