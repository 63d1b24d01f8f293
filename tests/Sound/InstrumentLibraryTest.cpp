/*
 * Exercises how the instrument library gathers instruments from the bundle's Instruments folder
 * and from the user's documents, using SoundFixture helpers that lay out files under both roots.
 * Each test builds a small tree, calls availableInstruments or scanInstrumentFolder, and compares
 * the resulting titles in order. Titles act as identity: when two sources yield the same title,
 * only one survives.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "Sound/InstrumentLibrary.h"
#include "foundation/ItemCopy.h"
#include "tests/TestSupport/Sound/SoundFixture.h"

using namespace tessaly;

namespace {
// Reduces a library to its titles, so that a whole listing, order included, can be compared in one
// assertion.
std::vector<std::string> titles(const std::vector<std::shared_ptr<Instrument>>& instruments) {
    std::vector<std::string> result;
    for (const auto& instrument : instruments)
        result.push_back(instrument->title);
    return result;
}
using Strings = std::vector<std::string>;
} // namespace

using InstrumentLibraryTest = SoundFixture;

TEST_F(InstrumentLibraryTest, SortsByTitleBytewiseAndKeepsTheFirstOfEachTitle) {
    for (const char* name : {"Zither", "acoustic", "Bass", "piano", "Piano"})
        inDocuments(std::string(name) + "/60.wav");
    // Its descriptor gives folder Second the title Piano, which collides with folder Piano.
    // Uppercase titles sort ahead of lowercase ones, as a bytewise comparison would.
    inDocuments("Second/60.wav");
    inDocuments("Second/instrument.json", R"({"title": "Piano"})");
    auto library = availableInstruments();
    EXPECT_EQ(titles(library), (Strings{"Bass", "Piano", "Zither", "acoustic", "piano"}));
    EXPECT_EQ(library[1]->directory, documents + "/Piano") << "folder Piano is listed before folder Second";
}

TEST_F(InstrumentLibraryTest, BundledInstrumentsWinOverUserInstrumentsOfTheSameTitle) {
    inBundle("Instruments/Grand Piano/60.wav");
    inBundle("Instruments/Grand Piano/instrument.json", R"({"title": "Grand Piano"})");
    inBundle("Instruments/Nested/Deeper/60.wav");
    // The underscore in this folder name reads as a space, giving the same title as the bundled
    // instrument, so only the bundled copy is kept.
    inDocuments("Grand_Piano/60.wav");
    auto library = availableInstruments();
    EXPECT_EQ(titles(library), (Strings{"Grand Piano"})) << "the bundle folder is not scanned recursively";
    EXPECT_EQ(library[0]->directory, root / "bundle/Instruments/Grand Piano");
}

TEST_F(InstrumentLibraryTest, SampleFoldersAreNotSearchedButBankFoldersAre) {
    // Samples is itself an instrument, so Inner is never reached. Banks is not listed itself but
    // is searched down through Sub to Kit, and each bank file is listed under its own file name.
    inDocuments("Samples/60.wav");
    inDocuments("Samples/Inner/61.wav");
    inDocuments("Banks/a.sf2");
    inDocuments("Banks/Sub/b.sf2");
    inDocuments("Banks/Sub/Kit/60.wav");
    EXPECT_EQ(titles(availableInstruments()), (Strings{"Kit", "Samples", "a", "b"}));
}

TEST_F(InstrumentLibraryTest, PreparedSamplerCopiesAndTrashAreLeftOut) {
    inDocuments("Sounds/Strings/FixedPathInstrument.exs");
    inDocuments("Sounds/Strings/FixedPathSamples/60.wav");
    inDocuments(".Trash/Old/60.wav");
    inDocuments("Strings/strings.exs");
    EXPECT_EQ(titles(availableInstruments()), (Strings{"strings"}));
}

TEST_F(InstrumentLibraryTest, CopiesStillBeingMadeAreLeftOut) {
    // Names built by partialCopyName mark copies still in progress and are skipped, whether folder
    // or bank file. A folder merely called .partial is not such a name, so it is listed.
    inDocuments(foundation::files::partialCopyName("Strings") + "/60.wav");
    inDocuments(foundation::files::partialCopyName("Bank.sf2"));
    inDocuments(".partial/60.wav");
    EXPECT_EQ(titles(availableInstruments()), (Strings{".partial"}));
}

TEST_F(InstrumentLibraryTest, LooseBanksInDocumentsAreListedUnderTheirOwnNames) {
    inDocuments("One.dls");
    inDocuments("Two.sf2");
    inDocuments("Kit/instrument.json", R"({"title": "Kit"})");
    inDocuments("Kit/60.wav");
    EXPECT_EQ(titles(availableInstruments()), (Strings{"Kit", "One", "Two"}));
}

TEST_F(InstrumentLibraryTest, FolderSymlinksAreNotFollowed) {
    inDocuments("Banks/a.sf2");
    // The loop link points back at documents, so following it would recurse without end. The alias
    // link would reach Banks a second time.
    std::filesystem::create_directory_symlink(documents, documents + "/Banks/loop");
    std::filesystem::create_directory_symlink(documents + "/Banks", documents + "/alias");
    auto library = availableInstruments();
    EXPECT_EQ(titles(library), (Strings{"a"}));
}

TEST_F(InstrumentLibraryTest, ALinkToAFolderElsewhereIsNotLookedInto) {
    root.write("elsewhere/Far.sf2");
    root.write("elsewhere/Near/60.wav");
    std::filesystem::create_directory_symlink(root / "elsewhere", documents + "/link");
    std::filesystem::create_directory_symlink(root / "elsewhere/Near", documents + "/near");
    EXPECT_TRUE(availableInstruments().empty());
}

TEST_F(InstrumentLibraryTest, LinksToBanksAreListedAndDanglingLinksAreNot) {
    root.write("elsewhere/Far.sf2");
    // A link to an existing bank is listed with the link's own path as its data path. Links whose
    // target is missing are dropped, and the dangling sample link inside Kit does not stop Kit
    // being listed.
    std::filesystem::create_symlink(root / "elsewhere/Far.sf2", documents + "/Linked.sf2");
    std::filesystem::create_symlink(root / "elsewhere/Gone.sf2", documents + "/Dangling.sf2");
    inDocuments("Kit/60.wav");
    std::filesystem::create_symlink(root / "elsewhere/Gone.wav", documents + "/Kit/61.wav");
    auto library = availableInstruments();
    EXPECT_EQ(titles(library), (Strings{"Kit", "Linked"}));
    EXPECT_EQ(library[1]->instrumentDataPath, documents + "/Linked.sf2");
}

TEST_F(InstrumentLibraryTest, DeepFolderTreesAreScannedWhole) {
    // Deeper than any recursion per level should go, and each level holding a file of its own.
    std::string folder = "Deep";
    // The descriptor at Deep titles that folder Top, while Bottom.sf2 at the foot is listed under
    // its own name.
    for (int level = 0; level < 400; ++level) {
        inDocuments(folder + "/notes" + std::to_string(level) + ".txt");
        folder += "/d";
    }
    inDocuments(folder + "/Bottom.sf2");
    inDocuments("Deep/instrument.json", R"({"title": "Top"})");
    EXPECT_EQ(titles(availableInstruments()), (Strings{"Bottom", "Top"}));
    // Starting two levels down puts the descriptor out of reach, so only Bottom remains.
    EXPECT_EQ(titles(scanInstrumentFolder(documents + "/Deep/d/d", true)), (Strings{"Bottom"}));
}

TEST_F(InstrumentLibraryTest, UnreadableOrMissingFoldersGiveNothing) {
    EXPECT_TRUE(scanInstrumentFolder(root / "nowhere", true).empty());
    EXPECT_TRUE(availableInstruments().empty());
}
