// Removing a user's instrument deletes its own files inside Documents and nothing else: not another
// instrument sharing its folder, not Documents itself, nothing reached through a symbolic link,
// nothing outside Documents or of the bundle, whatever its descriptor's title says.
#include "Screens/InstrumentChooser/InstrumentRemoval.h"

#include "Sound/Instrument.h"
#include "Sound/InstrumentLibrary.h"
#include "Support/SystemUtils.h"
#include "foundation/UserDefaults.h"
#include "tests/TestSupport/TemporaryDirectory.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <unistd.h>

namespace tessaly {
namespace {

namespace fs = std::filesystem;

// A private home whose Documents folder has a sentinel file beside it, and a folder outside the
// home with one of its own; every test ends by checking that both are still there.
class InstrumentRemovalTest : public ::testing::Test {
protected:
    void SetUp() override {
        home.emplace("TESSALY_HOME", root / "home");
        resetDocumentsPath();
        foundation::UserDefaults::resetStandard();
        root.mkdir("home/Documents");
        root.write("home/sentinel.txt", "beside Documents");
        root.write("outside/keep.txt", "outside the home");
    }
    void TearDown() override {
        EXPECT_TRUE(fs::exists(root / "home/sentinel.txt"));
        EXPECT_TRUE(fs::exists(root / "outside/keep.txt"));
        EXPECT_TRUE(fs::is_directory(documents()));
        foundation::UserDefaults::resetStandard();
        resetDocumentsPath();
    }

    std::string documents() const { return root / "home/Documents"; }
    bool exists(const std::string& relative) const {
        std::error_code error;
        return fs::exists(fs::symlink_status(documents() + "/" + relative, error));
    }
    // A folder of samples in Documents with a descriptor title.
    std::string addSamples(const std::string& folder, const std::string& title) {
        root.write("home/Documents/" + folder + "/60.wav");
        root.write("home/Documents/" + folder + "/instrument.json", "{\"title\": \"" + title + "\"}");
        return documents() + "/" + folder;
    }
    static std::shared_ptr<Instrument> load(const std::string& path) {
        auto instrument = Instrument::fromPath(path);
        EXPECT_TRUE(instrument) << path;
        return instrument;
    }
    std::vector<std::string> libraryTitles() const {
        std::vector<std::string> titles;
        for (auto& instrument : scanInstrumentFolder(documents(), true))
            titles.push_back(instrument->title);
        return titles;
    }

    TemporaryDirectory root;
    std::optional<ScopedEnvironment> home;
};

TEST_F(InstrumentRemovalTest, AFolderOfSamplesGoesWithItsPreparedCopy) {
    auto organ = load(addSamples("Organ", "Organ"));
    root.write("home/Documents/Sounds/Organ/FixedPathInstrument.exs", "copy");
    root.write("home/Documents/Sounds/Strings/FixedPathInstrument.exs", "another copy");
    EXPECT_EQ(removeInstrument(*organ), std::nullopt);
    EXPECT_FALSE(exists("Organ"));
    EXPECT_FALSE(exists("Sounds/Organ"));
    EXPECT_TRUE(exists("Sounds/Strings/FixedPathInstrument.exs"));
}

TEST_F(InstrumentRemovalTest, ABankLyingInDocumentsTakesOnlyItsFile) {
    root.write("home/Documents/Bank.sf2", "bank");
    root.write("home/Documents/notes.txt", "the user's");
    auto bank = load(documents() + "/Bank.sf2");
    EXPECT_EQ(bank->directory, documents());
    EXPECT_EQ(removeInstrument(*bank), std::nullopt);
    EXPECT_FALSE(exists("Bank.sf2"));
    EXPECT_TRUE(exists("notes.txt"));
}

TEST_F(InstrumentRemovalTest, AFolderHoldingOtherInstrumentsKeepsThem) {
    root.write("home/Documents/Pack/Brass.sf2", "bank");
    root.write("home/Documents/Pack/Reeds.sf2", "bank");
    root.write("home/Documents/Pack/Strings/60.wav");
    root.write("home/Documents/Pack/readme.txt");
    ASSERT_EQ(libraryTitles(), (std::vector<std::string>{"Brass", "Reeds", "Strings"}));

    // The folder is the instrument "Brass" (its first bank) and holds "Reeds" and "Strings".
    auto brass = load(documents() + "/Pack");
    ASSERT_EQ(brass->title, "Brass");
    EXPECT_EQ(removeInstrument(*brass), std::nullopt);
    EXPECT_FALSE(exists("Pack/Brass.sf2"));
    EXPECT_TRUE(exists("Pack/Reeds.sf2"));
    EXPECT_TRUE(exists("Pack/Strings/60.wav"));
    EXPECT_TRUE(exists("Pack/readme.txt"));

    // The samples' own folder holds nothing else: it goes.
    EXPECT_EQ(removeInstrument(*load(documents() + "/Pack/Strings")), std::nullopt);
    EXPECT_FALSE(exists("Pack/Strings"));
    EXPECT_EQ(libraryTitles(), (std::vector<std::string>{"Reeds"}));
}

TEST_F(InstrumentRemovalTest, HostileTitlesNameNoFolderToDelete) {
    root.write("home/victim/keep.txt", "next to Documents");
    root.write("home/Documents/Sounds/a/b/keep.txt", "a copy of another instrument's");
    root.write("home/Documents/Sounds/keep.txt");
    for (const char* title : {"../../victim", "a/b", "..", ".", "../../../outside"}) {
        SCOPED_TRACE(title);
        auto instrument = load(addSamples("Hostile", title));
        ASSERT_EQ(instrument->title, title);
        EXPECT_EQ(removeInstrument(*instrument), std::nullopt);
        // Its own folder goes; the title only ever named a prepared copy, and none is deleted.
        EXPECT_FALSE(exists("Hostile"));
        EXPECT_TRUE(fs::exists(root / "home/victim/keep.txt"));
        EXPECT_TRUE(exists("Sounds/a/b/keep.txt"));
        EXPECT_TRUE(exists("Sounds/keep.txt"));
    }
}

TEST_F(InstrumentRemovalTest, NothingIsDeletedThroughASymbolicLink) {
    root.write("outside/Bank/Bank.sf2", "bank");
    root.write("outside/Piano/keep.txt", "not a prepared copy");
    root.write("outside/real.sf2", "bank");
    fs::create_directory_symlink(root / "outside", documents() + "/Elsewhere");

    // A folder link is not entered by the library; an instrument reached through it is refused.
    auto through = load(documents() + "/Elsewhere/Bank/Bank.sf2");
    EXPECT_EQ(removeInstrument(*through), "Could not remove Bank: it is reached through a symbolic link");
    EXPECT_TRUE(fs::exists(root / "outside/Bank/Bank.sf2"));

    // A linked bank is listed; removing it removes the link, not the bank.
    fs::create_symlink(root / "outside/real.sf2", documents() + "/linked.sf2");
    EXPECT_EQ(removeInstrument(*load(documents() + "/linked.sf2")), std::nullopt);
    EXPECT_FALSE(exists("linked.sf2"));
    EXPECT_TRUE(fs::exists(root / "outside/real.sf2"));

    // A Sounds folder that is a link: the prepared copy of "Piano" is not looked for through it.
    fs::create_directory_symlink(root / "outside", documents() + "/Sounds");
    EXPECT_EQ(removeInstrument(*load(addSamples("Piano", "Piano"))), std::nullopt);
    EXPECT_FALSE(exists("Piano"));
    EXPECT_TRUE(fs::exists(root / "outside/Piano/keep.txt"));
}

TEST_F(InstrumentRemovalTest, NothingOutsideDocumentsNorOfTheBundle) {
    root.write("outside/Harp/60.wav");
    auto outside = load(root / "outside/Harp");
    EXPECT_EQ(removeInstrument(*outside), "Could not remove Harp: it lies outside the Documents folder");
    EXPECT_TRUE(fs::exists(root / "outside/Harp/60.wav"));

    // A bundle kept inside Documents stays whole.
    root.write("home/Documents/resources/Instruments/Celesta/60.wav");
    ScopedEnvironment bundle("TESSALY_BUNDLE", documents() + "/resources");
    auto celesta = load(documents() + "/resources/Instruments/Celesta");
    EXPECT_EQ(removeInstrument(*celesta), "Could not remove Celesta: it belongs to the application");
    EXPECT_TRUE(exists("resources/Instruments/Celesta/60.wav"));
}

TEST_F(InstrumentRemovalTest, DocumentsItselfIsNeverDeleted) {
    root.write("home/Documents/loose.wav");
    auto loose = load(documents());
    EXPECT_EQ(removeInstrument(*loose),
              "Could not remove Documents: its files lie directly in the Documents folder");
    EXPECT_TRUE(exists("loose.wav"));
}

TEST_F(InstrumentRemovalTest, FilesAlreadyGoneAreNoFailure) {
    auto organ = load(addSamples("Organ", "Organ"));
    fs::remove_all(documents() + "/Organ");
    EXPECT_EQ(removeInstrument(*organ), std::nullopt);
}

TEST_F(InstrumentRemovalTest, AFolderThatCannotBeChangedLosesNothingAndSaysWhy) {
    if (::geteuid() == 0)
        GTEST_SKIP() << "permissions do not hold for root; the unprivileged run checks this";
    auto organ = load(addSamples("Locked/Organ", "Organ"));
    fs::permissions(documents() + "/Locked", fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_EQ(removeInstrument(*organ), "Could not remove Organ: Permission denied");
    fs::permissions(documents() + "/Locked", fs::perms::owner_all);
    EXPECT_TRUE(exists("Locked/Organ/60.wav"));
    EXPECT_TRUE(exists("Locked/Organ/instrument.json"));
}

TEST_F(InstrumentRemovalTest, WhatCannotBeDeletedInsideStaysOutOfTheLibrary) {
    if (::geteuid() == 0)
        GTEST_SKIP() << "permissions do not hold for root; the unprivileged run checks this";
    auto organ = load(addSamples("Organ", "Organ"));
    root.write("home/Documents/Organ/Stops/flute.wav");
    fs::permissions(documents() + "/Organ/Stops", fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_EQ(removeInstrument(*organ), std::nullopt);
    EXPECT_FALSE(exists("Organ"));
    EXPECT_TRUE(libraryTitles().empty());
    fs::permissions(documents() + "/.Trash-Organ/Stops", fs::perms::owner_all);
}

} // namespace
} // namespace tessaly
