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
    double playedFrequency(audio::AudioNode& node, int note) {
        node.allocateRenderResources(44100, 2, 512);
        SoundFontPlayer::shared()->play(note, 0.9);
        const auto out = tessaly::test::renderNode(node, 22050);
        return pitch_measure::frequency(std::span(out.left).subspan(4410), 44100);
    }
};

} // namespace

TEST_F(SoundFontPlayerTest, BanksPlayTheStoredPresetAtTheTransposedTuning) {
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
        EXPECT_EQ(player->sampler()->globalTuning(), c.transpose * 100.0);
        const double expected = 440.0 * std::pow(2.0, c.transpose / 12.0);
        EXPECT_NEAR(pitch_measure::cents(playedFrequency(*node, 69), expected), 0.0, 3.0) << c.file;
    }
}

TEST_F(SoundFontPlayerTest, BrokenBankShowsTheAlertAndStaysSilent) {
    std::ofstream(home + "/broken.sf2") << "RIFF....sfbk garbage";
    const auto player = SoundFontPlayer::shared();
    const auto node = player->loadInstrument(
        instrument_fixtures::bankInstrument(home + "/broken.sf2", InstrumentType::sf2));
    ASSERT_TRUE(node);
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].title, "Error loading instrument");
    EXPECT_NE(alerts[0].message.find("broken.sf2"), std::string::npos) << alerts[0].message;
    node->allocateRenderResources(44100, 2, 512);
    player->play(60, 1.0);
    EXPECT_EQ(pitch_measure::rms(tessaly::test::renderNode(*node, 4096).left), 0.0);
}

TEST_F(SoundFontPlayerTest, UnloadDropsTheUnitAndNotesThenDoNothing) {
    sound_bank_fixture::writeSf2(home + "/sine.sf2", 0);
    const auto player = SoundFontPlayer::shared();
    player->loadInstrument(instrument_fixtures::bankInstrument(home + "/sine.sf2", InstrumentType::sf2));
    player->unload();
    EXPECT_FALSE(player->sampler());
    player->play(60, 1.0);
    player->stop(60);
    player->setTranspose(1.0);
    EXPECT_EQ(player->transpose(), 1.0);
}
