#include "Players/EXS24Player.h"

#include "audio/units/ExsInstrument.h"
#include "tests/TestSupport/OfflineRender.h"
#include "tests/TestSupport/PitchMeasure.h"
#include "tests/TestSupport/Sampler/SoundTestEnvironment.h"
#include "tests/TestSupport/Sound/InstrumentFixtures.h"

using namespace tessaly;
namespace fs = std::filesystem;

namespace {

class EXS24PlayerTest : public SoundTestEnvironment {
protected:
    double playedFrequency(audio::AudioNode& node) {
        node.allocateRenderResources(44100, 2, 512);
        EXS24Player::shared()->play(69, 0.9);
        const auto out = tessaly::test::renderNode(node, 22050);
        return pitch_measure::frequency(std::span(out.left).subspan(4410), 44100);
    }

    fs::path sounds() const { return fs::path(documents()) / "Sounds"; }
};

} // namespace

TEST_F(EXS24PlayerTest, LoadsAPreparedCopyAndLeavesTheInstrumentsPath) {
    const auto instrument = instrument_fixtures::exsInstrument(home + "/Import/Kit", "Kit");
    const std::string original = *instrument->instrumentDataPath;
    const auto player = EXS24Player::shared();
    const auto node = player->loadInstrument(instrument);

    EXPECT_TRUE(alerts.empty());
    const fs::path prepared = sounds() / "Kit" / "FixedPathInstrument.exs";
    EXPECT_EQ(player->preparedPath(), prepared.string());
    EXPECT_EQ(*instrument->instrumentDataPath, original);
    EXPECT_EQ(fs::file_size(prepared), fs::file_size(original));
    EXPECT_TRUE(fs::exists(sounds() / "Kit" / "FixedPathSamples" / "a.wav"));
    const auto parsed = audio::ExsInstrument::read(prepared.string());
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->samples[0].folder, "FixedPath/Sounds/Kit/FixedPathSamples");

    // The copy plays from its own samples, whatever happens to the user's folder.
    fs::remove_all(home + "/Import");
    EXPECT_NEAR(playedFrequency(*node), 440.0, 1.5);
}

TEST_F(EXS24PlayerTest, SecondLoadOfTheSameTitleReusesTheCopy) {
    const auto player = EXS24Player::shared();
    player->loadInstrument(instrument_fixtures::exsInstrument(home + "/Import/Kit", "Kit"));
    const fs::path prepared = sounds() / "Kit" / "FixedPathInstrument.exs";
    const auto written = fs::last_write_time(prepared);

    // Another file of the same title: its prepared copy already exists and is used as it is.
    const auto other = instrument_fixtures::exsInstrument(home + "/Elsewhere/Kit", "Kit");
    std::ofstream(*other->instrumentDataPath, std::ios::trunc) << "no longer an exs file";
    const auto node = player->loadInstrument(other);
    EXPECT_TRUE(alerts.empty());
    EXPECT_EQ(fs::last_write_time(prepared), written);
    EXPECT_NEAR(playedFrequency(*node), 440.0, 1.5);
}

TEST_F(EXS24PlayerTest, TitlesAreUsedOnlyAsSafeFolderNames) {
    struct Case {
        std::string title;
        std::optional<std::string> folder;
    };
    for (const Case& c :
         {Case{"Drums/Kit", "Drums_Kit"}, Case{"Back\\slash", "Back_slash"}, Case{"..", std::nullopt},
          Case{".", std::nullopt}, Case{std::string(240, 'T'), std::nullopt}}) {
        fs::remove_all(sounds());
        const auto instrument = instrument_fixtures::exsInstrument(home + "/Import/Kit", c.title);
        const auto player = EXS24Player::shared();
        const auto node = player->loadInstrument(instrument);
        if (c.folder) {
            EXPECT_EQ(player->preparedPath(), (sounds() / *c.folder / "FixedPathInstrument.exs").string());
        } else {
            EXPECT_FALSE(player->preparedPath()) << c.title;
            EXPECT_FALSE(fs::exists(sounds())) << c.title;
        }
        // Prepared or not, the instrument plays (the original's samples are found beside it).
        EXPECT_NEAR(playedFrequency(*node), 440.0, 1.5) << c.title;
        EXPECT_TRUE(alerts.empty()) << c.title;
    }
}

TEST_F(EXS24PlayerTest, AFailedSampleCopyLeavesNoPreparedFile) {
    // A folder in the way of the sample's copy makes the copy fail.
    fs::create_directories(sounds() / "Kit" / "FixedPathSamples" / "a.wav" / "in the way");
    const auto player = EXS24Player::shared();
    const auto node = player->loadInstrument(instrument_fixtures::exsInstrument(home + "/Import/Kit", "Kit"));
    EXPECT_FALSE(player->preparedPath());
    EXPECT_FALSE(fs::exists(sounds() / "Kit" / "FixedPathInstrument.exs"));
    EXPECT_NEAR(playedFrequency(*node), 440.0, 1.5);
}

TEST_F(EXS24PlayerTest, AnExsInDocumentsCopiesOnlyTheSamplesItNames) {
    const auto instrument = instrument_fixtures::exsInstrument(documents(), "Loose");
    instrument_fixtures::writeSine(fs::path(documents()) / "unrelated.wav", 100.0, 0.1);
    instrument_fixtures::writeSine(fs::path(documents()) / "Other" / "deep.wav", 100.0, 0.1);
    EXS24Player::shared()->loadInstrument(instrument);
    std::vector<std::string> copied;
    for (const auto& entry : fs::directory_iterator(sounds() / "Loose" / "FixedPathSamples"))
        copied.push_back(entry.path().filename().string());
    EXPECT_EQ(copied, std::vector<std::string>{"a.wav"});
}

TEST_F(EXS24PlayerTest, UnreadableInstrumentShowsTheAlert) {
    fs::create_directories(home + "/Import");
    std::ofstream(home + "/Import/Broken.exs") << "defmodule Broken do end";
    const auto player = EXS24Player::shared();
    const auto node = player->loadInstrument(
        instrument_fixtures::bankInstrument(home + "/Import/Broken.exs", InstrumentType::exs24));
    ASSERT_TRUE(node);
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].title, "Error loading instrument");
    EXPECT_FALSE(alerts[0].message.empty());
}
