/*
 * Tests that loading an EXS instrument through the shared EXS24Player copies it to
 * Documents/Sounds/<title>/FixedPathInstrument.exs, with its samples in a FixedPathSamples folder
 * beside it, and returns an audio node. The copy's sample folder is rewritten to a
 * FixedPath/Sounds path, so it keeps playing whatever happens to the user's files. Each test
 * checks the sound by rendering the node offline and measuring its pitch. Other tests check that
 * copies are reused or replaced and that titles become safe folder names. They also check that
 * locked files, links out of Documents and broken files leave the original playable and the files
 * behind links unchanged.
 */
#include "Players/EXS24Player.h"

#include "audio/units/ExsInstrument.h"
#include "audio/units/SamplerUnit.h"
#include "tests/TestSupport/OfflineRender.h"
#include "tests/TestSupport/PitchMeasure.h"
#include "tests/TestSupport/Sampler/SoundTestEnvironment.h"
#include "tests/TestSupport/Sound/InstrumentFixtures.h"

#include <unistd.h>

using namespace tessaly;
namespace fs = std::filesystem;

namespace {

// The environment supplies home, documents() and the alerts list, which many tests expect to stay
// empty.
class EXS24PlayerTest : public SoundTestEnvironment {
protected:
    // Prepares the node for 44.1 kHz stereo in 512-frame blocks and plays note 69 through the
    // shared player. It renders 22050 frames (half a second) and measures the left channel from
    // frame 4410 on, skipping the first tenth of a second. Note 69 is A at 440 Hz in MIDI
    // numbering, which matches the 440 Hz the tests expect.
    double playedFrequency(audio::AudioNode& node) {
        node.allocateRenderResources(44100, 2, 512);
        EXS24Player::shared()->play(69, 0.9);
        const auto out = tessaly::test::renderNode(node, 22050);
        return pitch_measure::frequency(std::span(out.left).subspan(4410), 44100);
    }

    // The folder that prepared copies go into.
    fs::path sounds() const { return fs::path(documents()) / "Sounds"; }
};

} // namespace

// The copy keeps the original's size, the instrument's own path is left alone, and the parsed copy
// points at its copied samples. Deleting the import folder before rendering shows that the node
// reads the copy.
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

// An unchanged last-write time shows that the second load reused the copy instead of writing it
// again.
TEST_F(EXS24PlayerTest, SecondLoadOfTheSameFileReusesTheCopy) {
    const auto player = EXS24Player::shared();
    const auto instrument = instrument_fixtures::exsInstrument(home + "/Import/Kit", "Kit");
    player->loadInstrument(instrument);
    const fs::path prepared = sounds() / "Kit" / "FixedPathInstrument.exs";
    const auto written = fs::last_write_time(prepared);

    const auto node = player->loadInstrument(instrument);
    EXPECT_TRUE(alerts.empty());
    EXPECT_EQ(fs::last_write_time(prepared), written);
    EXPECT_NEAR(playedFrequency(*node), 440.0, 1.5);
}

// A second file titled Kit, whose sample is rewritten to 880 Hz, replaces the copy at the same
// path. Hearing 880 Hz shows the old samples were not reused.
TEST_F(EXS24PlayerTest, AnotherFileOfTheSameTitleIsPreparedAgainAndPlaysItsOwnSamples) {
    const auto player = EXS24Player::shared();
    player->loadInstrument(instrument_fixtures::exsInstrument(home + "/Import/Kit", "Kit"));
    const auto other = instrument_fixtures::exsInstrument(home + "/Elsewhere/Kit", "Kit");
    instrument_fixtures::writeSine(fs::path(home) / "Elsewhere/Kit/Samples/a.wav", 880.0);
    const auto node = player->loadInstrument(other);
    EXPECT_TRUE(alerts.empty());
    EXPECT_EQ(player->preparedPath(), (sounds() / "Kit" / "FixedPathInstrument.exs").string());
    EXPECT_NEAR(playedFrequency(*node), 880.0, 3.0);
}

// Slashes and backslashes become underscores. '.', '..' and a 240-character title get no folder at
// all, Sounds is not even created, and the node plays from the original.
TEST_F(EXS24PlayerTest, TitlesAreUsedOnlyAsSafeFolderNames) {
    struct Case {
        std::string title;
        std::optional<std::string> folder;
    };
    for (const Case& c :
         {Case{"Drums/Kit", "Drums_Kit"}, Case{"Back\\slash", "Back_slash"}, Case{"..", std::nullopt},
          Case{".", std::nullopt}, Case{std::string(240, 'T'), std::nullopt}}) {
        // Sounds is removed before each case, so an earlier copy cannot satisfy a later case.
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
    // The root user ignores permission bits, so the setup below would not make the copy fail.
    if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind root";
    // An earlier copy's samples that cannot be removed make the new copy fail.
    const fs::path samples = sounds() / "Kit" / "FixedPathSamples";
    instrument_fixtures::writeSine(samples / "old.wav", 100.0, 0.1);
    // The old samples folder is made read-and-enter only, so its contents cannot be replaced.
    // Write access comes back right after the load.
    fs::permissions(samples, fs::perms::owner_read | fs::perms::owner_exec);
    const auto player = EXS24Player::shared();
    const auto node = player->loadInstrument(instrument_fixtures::exsInstrument(home + "/Import/Kit", "Kit"));
    fs::permissions(samples, fs::perms::owner_all);
    // No prepared path and no copied instrument file remain, yet the node still plays from the
    // original.
    EXPECT_FALSE(player->preparedPath());
    EXPECT_FALSE(fs::exists(sounds() / "Kit" / "FixedPathInstrument.exs"));
    EXPECT_NEAR(playedFrequency(*node), 440.0, 1.5);
}

// A folder that can be listed but not entered, and an unreadable sample, are passed over. The copy
// is still made, holding only a.wav.
TEST_F(EXS24PlayerTest, UnreadableFoldersAndFilesOfTheInstrumentAreSkipped) {
    if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind root";
    const auto instrument = instrument_fixtures::exsInstrument(home + "/Import/Kit", "Kit");
    // A folder that can be listed but not entered, and a sample that cannot be read.
    instrument_fixtures::writeSine(fs::path(home) / "Import/Kit/Locked/b.wav", 100.0, 0.1);
    instrument_fixtures::writeSine(fs::path(home) / "Import/Kit/Samples/c.wav", 100.0, 0.1);
    fs::permissions(fs::path(home) / "Import/Kit/Locked", fs::perms::owner_read);
    fs::permissions(fs::path(home) / "Import/Kit/Samples/c.wav", fs::perms::none);
    const auto player = EXS24Player::shared();
    const auto node = player->loadInstrument(instrument);
    fs::permissions(fs::path(home) / "Import/Kit/Locked", fs::perms::owner_all);
    EXPECT_TRUE(alerts.empty());
    ASSERT_TRUE(player->preparedPath());
    std::vector<std::string> copied;
    for (const auto& entry : fs::directory_iterator(sounds() / "Kit" / "FixedPathSamples"))
        copied.push_back(entry.path().filename().string());
    EXPECT_EQ(copied, std::vector<std::string>{"a.wav"});
    EXPECT_NEAR(playedFrequency(*node), 440.0, 1.5);
}

// Links are placed where the copy goes, pointing outside Documents. Loading leaves the files
// behind them unchanged and replaces the links with a real file and folder.
TEST_F(EXS24PlayerTest, LinksBelowDocumentsAreNeitherWrittenThroughNorDeletedThrough) {
    // Files outside Documents that links below Sounds point at.
    const fs::path outside = fs::path(home) / "Outside";
    fs::create_directories(outside / "samples");
    std::ofstream(outside / "precious.txt") << "precious";
    std::ofstream(outside / "samples" / "a.wav") << "precious";
    fs::create_directories(sounds() / "Kit");
    fs::create_symlink(outside / "precious.txt", sounds() / "Kit" / "FixedPathInstrument.exs");
    fs::create_directory_symlink(outside / "samples", sounds() / "Kit" / "FixedPathSamples");

    const auto player = EXS24Player::shared();
    const auto node = player->loadInstrument(instrument_fixtures::exsInstrument(home + "/Import/Kit", "Kit"));
    std::ifstream precious(outside / "precious.txt");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(precious), {}), "precious");
    std::ifstream sample(outside / "samples" / "a.wav");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(sample), {}), "precious");
    // The links gave way to a real copy.
    ASSERT_TRUE(player->preparedPath());
    EXPECT_FALSE(fs::is_symlink(sounds() / "Kit" / "FixedPathInstrument.exs"));
    EXPECT_FALSE(fs::is_symlink(sounds() / "Kit" / "FixedPathSamples"));
    EXPECT_NEAR(playedFrequency(*node), 440.0, 1.5);
}

// When Sounds itself links outside Documents, nothing is prepared. The file behind the link keeps
// its text, and no samples folder appears there.
TEST_F(EXS24PlayerTest, ASoundsFolderThatLinksOutOfDocumentsIsNotPreparedInto) {
    const fs::path outside = fs::path(home) / "Outside";
    fs::create_directories(outside / "Kit");
    std::ofstream(outside / "Kit" / "FixedPathInstrument.exs") << "precious";
    fs::create_directories(documents());
    fs::create_directory_symlink(outside, sounds());
    const auto player = EXS24Player::shared();
    const auto node = player->loadInstrument(instrument_fixtures::exsInstrument(home + "/Import/Kit", "Kit"));
    EXPECT_FALSE(player->preparedPath());
    std::ifstream precious(outside / "Kit" / "FixedPathInstrument.exs");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(precious), {}), "precious");
    EXPECT_FALSE(fs::exists(outside / "Kit" / "FixedPathSamples"));
    // The original still plays.
    EXPECT_NEAR(playedFrequency(*node), 440.0, 1.5);
}

// An exs stored in Documents itself: other wav files elsewhere in Documents are not copied, only
// the a.wav its sample list names.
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

TEST_F(EXS24PlayerTest, AnExsInDocumentsCopiesOnlyAudioFilesWhateverItNames) {
    // The exs names a private text file and a text file dressed as a sample.
    const fs::path privateFolder = fs::path(home) / "Private";
    fs::create_directories(privateFolder);
    std::ofstream(privateFolder / "id_rsa") << "secret";
    std::ofstream(privateFolder / "notes.wav") << "secret";
    exs_fixture::File exs;
    exs.samples[0].folder = privateFolder.string();
    exs.samples[0].fileName = "id_rsa";
    // The second entry copies the first and changes only its file name.
    exs.samples.push_back(exs.samples[0]);
    exs.samples[1].fileName = "notes.wav";
    const auto bytes = exs.bytes();
    fs::create_directories(documents());
    const fs::path path = fs::path(documents()) / "Loose.exs";
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    const auto player = EXS24Player::shared();
    player->loadInstrument(instrument_fixtures::bankInstrument(path, InstrumentType::exs24));
    EXPECT_TRUE(player->preparedPath());
    std::error_code ec;
    // The error_code form of exists reports false rather than throwing if the samples folder is
    // missing.
    for (const char* name : {"id_rsa", "notes.wav"})
        EXPECT_FALSE(fs::exists(sounds() / "Loose" / "FixedPathSamples" / name, ec)) << name;
}

// After a good load, three bad files each return no node and set loadFailure to the file name with
// a plain reason. The three are text in place of an exs, an exs whose samples folder was removed,
// and a missing file. Each title is set to Other so a switch would show, yet the player keeps Kit
// and its sampler and still plays.
TEST_F(EXS24PlayerTest, AnInstrumentThatCannotLoadLeavesThePlayerAsItWasAndSaysWhyInPlainWords) {
    const auto player = EXS24Player::shared();
    const auto good = player->loadInstrument(instrument_fixtures::exsInstrument(home + "/Import/Kit", "Kit"));
    ASSERT_TRUE(good);
    std::ofstream(home + "/Import/Broken.exs") << "defmodule Broken do end";
    instrument_fixtures::exsInstrument(home + "/Import/Bare", "Bare");
    fs::remove_all(home + "/Import/Bare/Samples");
    struct Case {
        std::string path;
        InstrumentLoadFailure failure;
    };
    for (const Case& c : {Case{home + "/Import/Broken.exs", {"Broken.exs", "not an EXS instrument"}},
                          Case{home + "/Import/Bare/Kit.exs", {"Kit.exs", "no samples found"}},
                          Case{home + "/Import/Gone.exs", {"Gone.exs", "cannot be read"}}}) {
        auto instrument = instrument_fixtures::bankInstrument(c.path, InstrumentType::exs24);
        instrument->title = "Other";
        EXPECT_FALSE(player->loadInstrument(instrument)) << c.path;
        EXPECT_EQ(player->loadFailure(), c.failure);
        EXPECT_EQ(player->instrument()->title, "Kit");
        EXPECT_EQ(player->sampler(), good);
    }
    EXPECT_TRUE(alerts.empty()) << "the player shows nothing itself";
    EXPECT_NEAR(playedFrequency(*good), 440.0, 1.5);
}
