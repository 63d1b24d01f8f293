#include "Screens/App/OpenedFiles.h"
#include "foundation/FileManager.h"

#include "tests/TestSupport/Sound/SoundFixture.h"

#include <filesystem>
#include <unistd.h>

namespace fs = std::filesystem;

namespace tessaly {
namespace {

using Kind = OpenedItemKind;

class OpenedFilesTest : public SoundFixture {
protected:
    bool exists(const std::string& path) {
        std::error_code ec;
        return fs::exists(fs::symlink_status(path, ec));
    }
    std::string outside(const std::string& relative, const std::string& content = "data") {
        return root.write("elsewhere/" + relative, content);
    }
};

TEST_F(OpenedFilesTest, KindFollowsTheExactExtensionOrAFolder) {
    struct Case {
        std::string name;
        Kind kind;
    };
    for (auto& c :
         {Case{"a.sf2", Kind::instrument}, Case{"a.dls", Kind::instrument}, Case{"a.exs", Kind::instrument},
          Case{"a.mid", Kind::midiFile}, Case{"a.midi", Kind::midiFile}, Case{"a.SF2", Kind::unsupported},
          Case{"a.MID", Kind::unsupported}, Case{"a.wav", Kind::unsupported}, Case{"sf2", Kind::unsupported}})
        EXPECT_EQ(openedItemKind(outside(c.name)), c.kind) << c.name;
    EXPECT_EQ(openedItemKind(root.mkdir("elsewhere/Any Folder.name")), Kind::instrument);
}

TEST_F(OpenedFilesTest, SupportedItemsAreCopiedUnderTheirOwnNameAndTheUsersFilesStay) {
    struct Case {
        std::string name;
        std::string storedAs;
    };
    for (auto& c :
         {Case{"Bank.sf2", "Bank.sf2"}, Case{"Song.mid", "Song.mid"}, Case{"Long.midi", "Long.mid"}}) {
        std::string opened = outside(c.name);
        auto result = importOpenedItem(opened);
        EXPECT_FALSE(result.refused) << c.name;
        EXPECT_FALSE(result.copyError) << c.name;
        EXPECT_EQ(result.destination, documents + "/" + c.storedAs);
        EXPECT_TRUE(exists(result.destination)) << c.name;
        EXPECT_TRUE(exists(opened)) << "the user's own file is never removed: " << c.name;
        EXPECT_FALSE(result.removedOriginal);
    }
    root.write("elsewhere/Strings/C3.wav", "x");
    auto folder = importOpenedItem(root / "elsewhere/Strings/");
    EXPECT_EQ(folder.kind, Kind::instrument);
    EXPECT_TRUE(exists(documents + "/Strings/C3.wav"));
}

TEST_F(OpenedFilesTest, NameClashFailsTheCopyAndKeepsBothFiles) {
    inDocuments("Bank.sf2", "old");
    std::string opened = outside("Bank.sf2", "new");
    auto result = importOpenedItem(opened);
    EXPECT_FALSE(result.refused);
    ASSERT_TRUE(result.copyError);
    EXPECT_EQ(*foundation::files::readFile(documents + "/Bank.sf2"), "old");
    EXPECT_TRUE(exists(opened));
}

TEST_F(OpenedFilesTest, UnsupportedItemsAreRefusedUntouched) {
    std::string opened = outside("notes.txt");
    auto result = importOpenedItem(opened);
    EXPECT_TRUE(result.refused);
    EXPECT_TRUE(exists(opened));
    EXPECT_FALSE(exists(documents + "/notes.txt"));
}

TEST_F(OpenedFilesTest, InboxItemsMoveInAndWhatCannotBeTakenStays) {
    std::string piano = inDocuments("Inbox/Piano.sf2");
    std::string song = inDocuments("Inbox/Song.midi");
    std::string note = inDocuments("Inbox/readme.txt");
    inDocuments("Clash.dls", "old");
    std::string clash = inDocuments("Inbox/Clash.dls", "new");
    for (auto& item : inboxItems())
        importOpenedItem(item);
    EXPECT_TRUE(exists(documents + "/Piano.sf2"));
    EXPECT_TRUE(exists(documents + "/Song.mid"));
    EXPECT_FALSE(exists(piano));
    EXPECT_FALSE(exists(song));
    EXPECT_TRUE(exists(note));
    EXPECT_TRUE(exists(clash));
    removeInboxIfEmpty();
    EXPECT_TRUE(exists(inboxPath()));

    fs::remove(note);
    fs::remove(clash);
    removeInboxIfEmpty();
    EXPECT_FALSE(exists(inboxPath()));
    removeInboxIfEmpty(); // nothing there: nothing happens
}

TEST_F(OpenedFilesTest, HostilePathsAreRefused) {
    std::string take = inDocuments("Take.mid");
    inDocuments("Sounds/Kit/FixedPathInstrument.exs");
    const std::string refused[] = {
        "/",
        documents,
        documents + "/",
        fs::path(documents).parent_path().string(),
        root.path(),
        take,
        documents + "/Sounds/Kit",
        documents + "/Inbox/../Take.mid",
        root / "elsewhere/../home/Documents/Take.mid",
        documents + "/Inbox",
        ".",
        "..",
    };
    for (auto& path : refused) {
        auto result = importOpenedItem(path);
        EXPECT_TRUE(result.refused) << path;
    }
    EXPECT_TRUE(exists(take));
    EXPECT_TRUE(exists(documents + "/Sounds/Kit/FixedPathInstrument.exs"));
}

TEST_F(OpenedFilesTest, SymbolicLinksAreCopiedAsLinks) {
    std::string target = outside("Real.sf2");
    std::string link = root / "elsewhere/Linked.sf2";
    fs::create_symlink(target, link);
    // A link through which Documents is reached does not make a Documents path acceptable.
    fs::create_directory_symlink(documents, root / "docs-link");
    EXPECT_TRUE(importOpenedItem(root / "docs-link/Take.mid").refused);

    auto result = importOpenedItem(link);
    EXPECT_FALSE(result.refused);
    EXPECT_TRUE(fs::is_symlink(result.destination));
    EXPECT_TRUE(exists(link));
}

TEST_F(OpenedFilesTest, UnreadableItemFailsTheCopyAndStays) {
    if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind root";
    std::string opened = outside("Locked/C3.wav");
    fs::permissions(root / "elsewhere/Locked", fs::perms::none);
    auto result = importOpenedItem(root / "elsewhere/Locked");
    EXPECT_FALSE(result.refused);
    EXPECT_TRUE(result.copyError);
    fs::permissions(root / "elsewhere/Locked", fs::perms::owner_all);
    EXPECT_TRUE(exists(opened));
}

} // namespace
} // namespace tessaly
