/*
 * Tests bringing an item opened from outside the app into Documents. importOpenedItem classifies
 * the path with openedItemKind, refuses unsupported, hostile or oversized items before touching
 * anything, copies supported ones under their own name (a .midi becomes .mid), moves items out of
 * Documents' Inbox and leaves the user's files elsewhere in place. importFailureMessage turns each
 * outcome into a sentence naming the item. ImportLimits caps bytes, entries and folder depth, adds
 * a free-space margin and takes an injectable capacity probe; SoundFixture supplies the temporary
 * root, the documents path and the file writers.
 */
#include "Screens/App/OpenedFiles.h"
#include "foundation/FileManager.h"

#include "tests/TestSupport/FileSizeLimit.h"
#include "tests/TestSupport/Sound/SoundFixture.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace tessaly {
namespace {

using Kind = OpenedItemKind;

class OpenedFilesTest : public SoundFixture {
protected:
    // symlink_status makes a dangling link or a pipe count as present; with the error code, a
    // missing path yields false instead of throwing.
    bool exists(const std::string& path) {
        std::error_code ec;
        return fs::exists(fs::symlink_status(path, ec));
    }
    // Items are written under root/elsewhere, apart from Documents, with "data" as content unless
    // given.
    std::string outside(const std::string& relative, const std::string& content = "data") {
        return root.write("elsewhere/" + relative, content);
    }
};

// Extensions match exactly: .SF2 and .MID are unsupported, as is a name of "sf2" with no dot,
// while a folder is an instrument whatever its name.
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

// Each copy keeps the opened name except .midi, stored as .mid (Long.midi becomes Long.mid); the
// outside file stays and removedOriginal is false.
TEST_F(OpenedFilesTest, SupportedItemsAreCopiedUnderTheirOwnNameAndTheUsersFilesStay) {
    struct Case {
        std::string name;
        std::string storedAs;
    };
    for (auto& c :
         {Case{"Bank.sf2", "Bank.sf2"}, Case{"Song.mid", "Song.mid"}, Case{"Long.midi", "Long.mid"}}) {
        std::string opened = outside(c.name);
        auto result = importOpenedItem(opened);
        EXPECT_FALSE(result.refused()) << c.name;
        EXPECT_EQ(result.outcome, ImportOutcome::imported) << c.name;
        EXPECT_EQ(result.destination, documents + "/" + c.storedAs);
        EXPECT_TRUE(exists(result.destination)) << c.name;
        EXPECT_TRUE(exists(opened)) << "the user's own file is never removed: " << c.name;
        EXPECT_FALSE(result.removedOriginal);
    }
    root.write("elsewhere/Strings/C3.wav", "x");
    // A trailing slash still yields a folder named Strings in Documents, copied with its contents.
    auto folder = importOpenedItem(root / "elsewhere/Strings/");
    EXPECT_EQ(folder.kind, Kind::instrument);
    EXPECT_TRUE(exists(documents + "/Strings/C3.wav"));
}

// A clash is not refused(): the copy is tried and fails, leaving Documents' "old" file as it was.
TEST_F(OpenedFilesTest, NameClashFailsTheCopyAndKeepsBothFiles) {
    inDocuments("Bank.sf2", "old");
    std::string opened = outside("Bank.sf2", "new");
    auto result = importOpenedItem(opened);
    EXPECT_FALSE(result.refused());
    EXPECT_EQ(result.outcome, ImportOutcome::nameClash);
    EXPECT_EQ(*foundation::files::readFile(documents + "/Bank.sf2"), "old");
    EXPECT_TRUE(exists(opened));
    EXPECT_EQ(importFailureMessage(result),
              "\u201cBank.sf2\u201d was not imported: Documents already holds an item of that name.");
}

TEST_F(OpenedFilesTest, UnsupportedItemsAreRefusedUntouched) {
    std::string opened = outside("notes.txt");
    auto result = importOpenedItem(opened);
    EXPECT_TRUE(result.refused());
    EXPECT_TRUE(exists(opened));
    EXPECT_FALSE(exists(documents + "/notes.txt"));
}

// Supported Inbox items move in and their Inbox copies vanish; the unsupported readme and the
// clashing Clash.dls stay put.
TEST_F(OpenedFilesTest, InboxItemsMoveInAndWhatCannotBeTakenStays) {
    std::string piano = inDocuments("Inbox/Piano.sf2");
    std::string song = inDocuments("Inbox/Song.midi");
    std::string note = inDocuments("Inbox/readme.txt");
    inDocuments("Clash.dls", "old");
    std::string clash = inDocuments("Inbox/Clash.dls", "new");
    // The results are ignored; the file checks below carry the assertions.
    for (auto& item : inboxItems())
        importOpenedItem(item);
    EXPECT_TRUE(exists(documents + "/Piano.sf2"));
    EXPECT_TRUE(exists(documents + "/Song.mid"));
    EXPECT_FALSE(exists(piano));
    EXPECT_FALSE(exists(song));
    EXPECT_TRUE(exists(note));
    EXPECT_TRUE(exists(clash));
    // removeInboxIfEmpty leaves the Inbox while it holds anything, removes it once empty, and does
    // nothing when it is already gone.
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
    // Root, Documents itself with and without a slash, its parent, the test root, items and
    // folders already in Documents, paths whose ".." steps lead into Documents, the Inbox itself,
    // and the relative "." and ".." must all be refused.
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
        EXPECT_TRUE(result.refused()) << path;
    }
    // Refusal touches nothing: the take and the instrument inside Documents survive.
    EXPECT_TRUE(exists(take));
    EXPECT_TRUE(exists(documents + "/Sounds/Kit/FixedPathInstrument.exs"));
}

// A link is resolved first, and what it leads to is checked as if it had been opened itself.
TEST_F(OpenedFilesTest, ALinkIsFollowedAndItsTargetChecked) {
    // A link to a file is copied as a regular file with the target's content, named after the link
    // (Linked.sf2, not Real.sf2).
    std::string target = outside("Real.sf2", "bank");
    fs::create_symlink(target, root / "elsewhere/Linked.sf2");
    auto result = importOpenedItem(root / "elsewhere/Linked.sf2");
    EXPECT_EQ(result.outcome, ImportOutcome::imported);
    EXPECT_EQ(result.destination, documents + "/Linked.sf2");
    EXPECT_FALSE(fs::is_symlink(result.destination));
    EXPECT_EQ(*foundation::files::readFile(result.destination), "bank");
    EXPECT_TRUE(exists(target));

    std::string take = inDocuments("Take.mid");
    struct Case {
        std::string link, target, reason;
    };
    // Each link's target decides the refusal and its reason; a dangling link gives "it cannot be
    // found".
    const Case cases[] = {
        {"Root", "/", "it leads to the root folder"},
        {"Docs", documents, "it holds Tessaly's Documents folder"},
        {"Home", fs::path(documents).parent_path().string(), "it holds Tessaly's Documents folder"},
        {"Take.mid", take, "it is in Tessaly's Documents folder already"},
        {"Nowhere.sf2", root / "elsewhere/missing.sf2", "it cannot be found"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.link);
        root.mkdir("links");
        fs::create_symlink(c.target, root / ("links/" + c.link));
        auto refused = importOpenedItem(root / ("links/" + c.link));
        EXPECT_TRUE(refused.refused());
        EXPECT_EQ(importFailureMessage(refused),
                  "\u201c" + c.link + "\u201d was not imported: " + c.reason + ".");
    }
    // After all refusals only the copied link and the take are in Documents.
    EXPECT_EQ(*foundation::files::contentsOfDirectory(documents),
              (std::vector<std::string>{"Linked.sf2", "Take.mid"}));
}

// Links, pipes and other entries that are no regular file or folder stay out of a copied folder.
TEST_F(OpenedFilesTest, AFolderBringsItsRegularFilesAndFoldersOnly) {
    // Strings holds two regular files, one nested, plus a file link (E3), a folder link to "/",
    // and a pipe (F3); following the "/" link would pull in the whole disk.
    outside("Strings/C3.wav", "c3");
    outside("Strings/more/D3.wav", "d3");
    fs::create_symlink("C3.wav", root / "elsewhere/Strings/E3.wav");
    fs::create_directory_symlink("/", root / "elsewhere/Strings/everything");
    ASSERT_EQ(::mkfifo((root / "elsewhere/Strings/F3.wav").c_str(), 0644), 0);
    auto result = importOpenedItem(root / "elsewhere/Strings");
    EXPECT_EQ(result.outcome, ImportOutcome::imported);
    std::vector<std::string> copied;
    for (auto& entry : fs::recursive_directory_iterator(documents))
        copied.push_back(fs::relative(entry.path(), documents).string());
    // Sorted because recursive_directory_iterator's order is unspecified.
    std::sort(copied.begin(), copied.end());
    EXPECT_EQ(copied,
              (std::vector<std::string>{"Strings", "Strings/C3.wav", "Strings/more", "Strings/more/D3.wav"}));
}

// The cases at the application's own limits: a sparse file of 2 GB and a folder of more
// than 10,000 files are refused after a count that stops at the limit, before a byte is copied.
TEST_F(OpenedFilesTest, TheApplicationsLimitsRefuseHugeItemsBeforeCopying) {
    const ImportLimits limits;
    EXPECT_EQ(limits.maximumBytes, 1'000'000'000u);
    EXPECT_EQ(limits.maximumEntries, 10'000u);
    EXPECT_EQ(limits.maximumDepth, 32);
    EXPECT_EQ(limits.freeSpaceMargin, 100'000'000u);

    std::string sparse = outside("Huge.sf2");
    // resize_file makes a sparse file reporting 2,000,000,000 bytes; refusal comes from the
    // measured size, so no byte is read or copied.
    fs::resize_file(sparse, 2'000'000'000);
    auto huge = importOpenedItem(sparse);
    EXPECT_EQ(huge.outcome, ImportOutcome::tooLarge);
    EXPECT_EQ(importFailureMessage(huge),
              "\u201cHuge.sf2\u201d was not imported: it holds 2 GB, more than the 1 GB Tessaly takes in.");

    root.mkdir("elsewhere/Many");
    // 0 through 10,000 inclusive makes 10,001 files, one past maximumEntries, and measure.entries
    // reports exactly that.
    for (int i = 0; i <= 10'000; ++i)
        std::ofstream(root / "elsewhere/Many/" + std::to_string(i) + ".wav");
    auto many = importOpenedItem(root / "elsewhere/Many");
    EXPECT_EQ(many.outcome, ImportOutcome::tooManyEntries);
    EXPECT_EQ(many.measure.entries, 10'001u);
    EXPECT_EQ(importFailureMessage(many),
              "\u201cMany\u201d was not imported: it holds more than 10,000 files and folders.");
    EXPECT_EQ(*foundation::files::contentsOfDirectory(documents), std::vector<std::string>{});
}

TEST_F(OpenedFilesTest, EachLimitAndTheFreeSpaceRefuseWithTheirReason) {
    // Kit holds 2 × 2000 = 4000 bytes; Deep nests folders 1/2/3, three below Deep, past a depth of
    // 2.
    outside("Kit/A.wav", std::string(2000, 'a'));
    outside("Kit/B.wav", std::string(2000, 'b'));
    outside("Deep/1/2/3/C3.wav");
    struct Case {
        std::string item;
        std::function<void(ImportLimits&)> limit;
        ImportOutcome outcome;
        std::string reason;
    };
    // Kit's 4000 bytes exceed 3999 yet both read as "4 kB"; its two files exceed one entry;
    // needing 4000 + margin 1000 = 5000 against 4999 free fails, shown as 4 kB and 5 kB.
    const Case cases[] = {
        {"Kit", [](ImportLimits& l) { l.maximumBytes = 3999; }, ImportOutcome::tooLarge,
         "it holds 4 kB, more than the 4 kB Tessaly takes in"},
        {"Kit", [](ImportLimits& l) { l.maximumEntries = 1; }, ImportOutcome::tooManyEntries,
         "it holds more than 1 files and folders"},
        {"Deep", [](ImportLimits& l) { l.maximumDepth = 2; }, ImportOutcome::tooDeep,
         "its folders nest more than 2 deep"},
        {"Kit",
         [](ImportLimits& l) {
             l.freeSpaceMargin = 1000;
             // The capacity probe is injected so the outcome does not depend on the real disk's
             // free space.
             l.availableCapacity = [](const std::string&) { return std::optional<std::uint64_t>(4999); };
         },
         ImportOutcome::notEnoughSpace, "it needs 4 kB and the disk holding Documents has 5 kB free"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        ImportLimits limits;
        c.limit(limits);
        auto result = importOpenedItem(root / "elsewhere/" + c.item, limits);
        EXPECT_EQ(result.outcome, c.outcome);
        EXPECT_EQ(importFailureMessage(result, limits),
                  "\u201c" + c.item + "\u201d was not imported: " + c.reason + ".");
        // Every limit refuses before copying, so Documents stays empty each round.
        EXPECT_EQ(*foundation::files::contentsOfDirectory(documents), std::vector<std::string>{});
    }
    // Just enough room, margin included.
    ImportLimits roomy;
    roomy.freeSpaceMargin = 1000;
    roomy.availableCapacity = [](const std::string&) { return std::optional<std::uint64_t>(5000); };
    // 4000 bytes + 1000 margin = 5000, equal to the space free, is accepted: the check allows an
    // exact fit.
    EXPECT_EQ(importOpenedItem(root / "elsewhere/Kit", roomy).outcome, ImportOutcome::imported);
}

// The disk fills up in the middle of a copy: nothing of it stays in Documents.
TEST_F(OpenedFilesTest, ACopyCutShortLeavesNothingInDocuments) {
    // The limit is 65,536 bytes; A.wav's byte fits but the 200,000-byte B.wav and Bank.sf2 do not,
    // so the folder fails part-way after A is written, and the partial copy must be removed.
    outside("Strings/A.wav", "a");
    outside("Strings/B.wav", std::string(200'000, 'b'));
    outside("Bank.sf2", std::string(200'000, 'x'));
    for (const char* item : {"Strings", "Bank.sf2"}) {
        OpenedItemImport result;
        {
            // Scoped so the size limit is lifted before the assertions and the next round.
            FileSizeLimit full(64 * 1024);
            result = importOpenedItem(root / "elsewhere/" + item);
        }
        EXPECT_EQ(result.outcome, ImportOutcome::copyFailed) << item;
        ASSERT_TRUE(importFailureMessage(result)) << item;
        // For the folder (item starting with 'S') the message must name Strings/B.wav, the file
        // that failed; for the bank just Bank.sf2.
        EXPECT_NE(importFailureMessage(result)->find(std::string(item) + (item[0] == 'S' ? "/B.wav" : "")),
                  std::string::npos)
            << *importFailureMessage(result);
        EXPECT_EQ(*foundation::files::contentsOfDirectory(documents), std::vector<std::string>{}) << item;
        EXPECT_TRUE(exists(root / "elsewhere/" + item));
    }
}

TEST_F(OpenedFilesTest, AReadOnlyDocumentsFolderIsNamedAsTheReason) {
    // Skipped as root, whom permission bits do not stop.
    if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind root";
    std::string opened = outside("Bank.sf2");
    fs::permissions(documents, fs::perms::owner_read | fs::perms::owner_exec);
    auto result = importOpenedItem(opened);
    // Write permission is restored straight after the call, before any check, so the fixture can
    // clean Documents whatever the outcome.
    fs::permissions(documents, fs::perms::owner_all);
    EXPECT_EQ(result.outcome, ImportOutcome::documentsReadOnly);
    EXPECT_EQ(importFailureMessage(result), "\u201cBank.sf2\u201d was not imported: the Documents folder (" +
                                                documents + ") cannot be written.");
    EXPECT_EQ(*foundation::files::contentsOfDirectory(documents), std::vector<std::string>{});
}

// A capital extension gets its own hint; an unsupported Inbox item adds that it stays in the
// Inbox.
TEST_F(OpenedFilesTest, AnUnsupportedItemIsNamedWithWhatTessalyOpens) {
    auto capitals = importOpenedItem(outside("Piano.SF2"));
    EXPECT_EQ(importFailureMessage(capitals),
              "\u201cPiano.SF2\u201d was not imported: Tessaly takes \u201c.sf2\u201d "
              "files with the extension in small letters only.");
    auto text = importOpenedItem(inDocuments("Inbox/notes.txt"));
    EXPECT_EQ(
        importFailureMessage(text),
        "\u201cnotes.txt\u201d was not imported: Tessaly opens sound banks (.sf2, .dls), EXS instruments "
        "(.exs), instrument folders and MIDI files (.mid, .midi). It stays in the Inbox folder of "
        "Documents.");
}

TEST_F(OpenedFilesTest, ByteCountsReadAsAPersonWouldSayThem) {
    struct Case {
        std::uint64_t bytes;
        const char* text;
    };
    // Decimal units of 1000: 1 is singular "byte", 999 stays in bytes, 120,400,000 reads as 120 MB
    // and 2,147,483,648 as 2.1 GB.
    for (auto c : {Case{1, "1 byte"}, Case{999, "999 bytes"}, Case{1000, "1 kB"}, Case{950'000, "950 kB"},
                   Case{120'400'000, "120 MB"}, Case{1'000'000'000, "1 GB"}, Case{2'147'483'648, "2.1 GB"}})
        EXPECT_EQ(byteCountText(c.bytes), c.text);
}

// A folder with no permissions passes the checks but fails the copy, the OS error text appearing
// in the message.
TEST_F(OpenedFilesTest, UnreadableItemFailsTheCopyAndStays) {
    if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind root";
    std::string opened = outside("Locked/C3.wav");
    fs::permissions(root / "elsewhere/Locked", fs::perms::none);
    auto result = importOpenedItem(root / "elsewhere/Locked");
    EXPECT_FALSE(result.refused());
    EXPECT_EQ(result.outcome, ImportOutcome::copyFailed);
    EXPECT_EQ(importFailureMessage(result),
              "\u201cLocked\u201d was not imported: it could not be copied (Locked: Permission denied).");
    // Permissions are restored so the file can be checked and the fixture can remove the folder.
    fs::permissions(root / "elsewhere/Locked", fs::perms::owner_all);
    EXPECT_TRUE(exists(opened));
}

} // namespace
} // namespace tessaly
