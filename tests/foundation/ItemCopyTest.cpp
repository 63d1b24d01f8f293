/*
 * Tests copyItem, measureItem and availableCapacity against real trees built in a temporary
 * folder. The local tree helper lists every entry below a folder without following links, so stray
 * links, pipes or leftover temporary entries in a destination show up in its output. Most tests
 * compare that output with the expected result to prove that a failed copy leaves nothing behind.
 * copyItem returns an empty optional on success and an error carrying an errno code and userInfo
 * on failure. FileSizeLimit and permission changes force failures partway through a copy.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include "foundation/FileManager.h"
#include "foundation/ItemCopy.h"
#include "tests/TestSupport/FileSizeLimit.h"
#include "tests/TestSupport/TemporaryDirectory.h"

namespace files = foundation::files;
namespace fs = std::filesystem;
using Strings = std::vector<std::string>;

namespace {

// Every entry below the folder, relative, sorted; links and pipes as they are.
Strings tree(const std::string& folder) {
    Strings out;
    std::error_code ec;
    // The error_code overloads are used, so a missing folder or a read error ends the listing
    // quietly instead of throwing; a missing folder yields an empty list.
    for (auto it = fs::recursive_directory_iterator(folder, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
        out.push_back(fs::relative(it->path(), folder).string());
    // Sorting keeps comparisons independent of the order the directory returns.
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace

TEST(ItemCopyTest, AFolderIsCopiedWithItsRegularFilesAndFoldersOnly) {
    TemporaryDirectory dir;
    dir.write("in/Strings/C3.wav", "c3");
    dir.write("in/Strings/deep/D3.wav", "d3");
    fs::create_symlink("C3.wav", dir / "in/Strings/relative.wav");
    fs::create_symlink("/", dir / "in/Strings/root");
    fs::create_symlink("missing.wav", dir / "in/Strings/dangling.wav");
    ASSERT_EQ(::mkfifo((dir / "in/Strings/pipe.wav").c_str(), 0644), 0);
    dir.mkdir("out");

    // Relative, absolute and dangling links and the FIFO are all left out; only regular files and
    // folders reach the copy.
    EXPECT_FALSE(files::copyItem(dir / "in/Strings", dir / "out/Strings"));
    EXPECT_EQ(tree(dir / "out"),
              (Strings{"Strings", "Strings/C3.wav", "Strings/deep", "Strings/deep/D3.wav"}));
    EXPECT_EQ(files::readFile(dir / "out/Strings/deep/D3.wav"), "d3");
    // A single file, through a link to it: the file's content under the new name.
    fs::create_symlink(dir / "in/Strings/C3.wav", dir / "in/link.wav");
    // A link given as the source itself is followed, so the result is a regular file holding
    // C3.wav's content.
    EXPECT_FALSE(files::copyItem(dir / "in/link.wav", dir / "out/link.wav"));
    EXPECT_FALSE(fs::is_symlink(dir / "out/link.wav"));
    EXPECT_EQ(files::readFile(dir / "out/link.wav"), "c3");
}

TEST(ItemCopyTest, AnItemOfThatNameIsNeverReplaced) {
    TemporaryDirectory dir;
    dir.write("in/Bank.sf2", "new");
    dir.write("out/Bank.sf2", "old");
    auto failure = files::copyItem(dir / "in/Bank.sf2", dir / "out/Bank.sf2");
    ASSERT_TRUE(failure);
    // The error code is EEXIST, and the file already at the destination keeps its old content.
    EXPECT_EQ(failure->code, EEXIST);
    EXPECT_EQ(files::readFile(dir / "out/Bank.sf2"), "old");
    // No temporary entry remains next to the kept file.
    EXPECT_EQ(tree(dir / "out"), (Strings{"Bank.sf2"}));
}

TEST(ItemCopyTest, OnlyAFileOrAFolderCanBeCopied) {
    TemporaryDirectory dir;
    dir.mkdir("out");
    ASSERT_EQ(::mkfifo((dir / "pipe.sf2").c_str(), 0644), 0);
    // A FIFO, a missing path and the character device /dev/null are all refused, and nothing is
    // created in "out".
    for (const std::string& source : {dir / "pipe.sf2", dir / "missing.sf2", std::string("/dev/null")}) {
        EXPECT_TRUE(files::copyItem(source, dir / "out/Copy.sf2")) << source;
        EXPECT_EQ(tree(dir / "out"), Strings{}) << source;
    }
}

// The disk fills up halfway: nothing of the copy stays, neither under its name nor the temporary one.
TEST(ItemCopyTest, ACopyCutShortLeavesNothingBehind) {
    TemporaryDirectory dir;
    // Each large file is 256 KiB, four times the 64 KiB limit, so both the single-file copy and
    // the folder copy (through B/C.wav) fail partway.
    const std::string big(256 * 1024, 'x');
    dir.write("in/Bank.sf2", big);
    dir.write("in/Strings/A.wav", "small");
    dir.write("in/Strings/B/C.wav", big);
    dir.mkdir("out");
    {
        // While this object lives, writes past 64 KiB are expected to fail with EFBIG.
        FileSizeLimit full(64 * 1024);
        for (const char* item : {"Bank.sf2", "Strings"}) {
            auto failure = files::copyItem(dir / "in/" + item, dir / "out/" + item);
            ASSERT_TRUE(failure) << item;
            EXPECT_EQ(failure->code, EFBIG) << item;
        }
    }
    // Checked after the limit is lifted: neither the destination names nor any temporary names
    // remain.
    EXPECT_EQ(tree(dir / "out"), Strings{});
}

TEST(ItemCopyTest, ALeftoverOfAnInterruptedCopyMakesWayForTheNextOne) {
    TemporaryDirectory dir;
    dir.write("in/Strings/C3.wav", "c3");
    // Recreates what an interrupted copy would leave: a folder under partialCopyName("Strings")
    // holding a partial file.
    dir.write("out/" + files::partialCopyName("Strings") + "/half.wav", "half");
    EXPECT_FALSE(files::copyItem(dir / "in/Strings", dir / "out/Strings"));
    // The leftover has been cleared away: the finished copy holds C3.wav but not half.wav.
    EXPECT_EQ(tree(dir / "out"), (Strings{"Strings", "Strings/C3.wav"}));
}

TEST(ItemCopyTest, UnreadableOrUnwritablePlacesFailTheWholeCopy) {
    if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind root";
    TemporaryDirectory dir;
    dir.write("in/Strings/A.wav", "a");
    dir.write("in/Strings/Z.wav", "z");
    // A.wav stays readable, so even if part of the folder was already copied, the whole result
    // must still be discarded.
    fs::permissions(dir / "in/Strings/Z.wav", fs::perms::none);
    dir.mkdir("out");
    auto failure = files::copyItem(dir / "in/Strings", dir / "out/Strings");
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->code, EACCES);
    // userInfo's "path" names the exact file that could not be read.
    EXPECT_EQ(failure->userInfo.at("path"), dir / "in/Strings/Z.wav");
    EXPECT_EQ(tree(dir / "out"), Strings{});

    fs::permissions(dir / "in/Strings/Z.wav", fs::perms::owner_read);
    // With "out" readable but not writable, nothing can be created in it, so the copy fails with
    // EACCES.
    fs::permissions(dir / "out", fs::perms::owner_read | fs::perms::owner_exec);
    failure = files::copyItem(dir / "in/Strings", dir / "out/Strings");
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->code, EACCES);
    fs::permissions(dir / "out", fs::perms::owner_all);
    EXPECT_EQ(tree(dir / "out"), Strings{});
}

TEST(ItemCopyTest, MeasureCountsBytesEntriesAndDepthAndStopsAtItsLimits) {
    TemporaryDirectory dir;
    dir.write("Strings/A.wav", std::string(1000, 'a'));
    dir.write("Strings/sub/B.wav", std::string(24, 'b'));
    fs::create_symlink("/", dir / "Strings/root");
    // A sparse file counts by its length: that is what a copy writes.
    { std::ofstream(dir / "Strings/sparse.sf2"); }
    fs::resize_file(dir / "Strings/sparse.sf2", 3'000'000);

    auto measure = files::measureItem(dir / "Strings", 100, 10);
    ASSERT_TRUE(measure);
    // 3,000,000 + 1000 + 24 = 3,001,024 bytes; the link to "/" adds no bytes and is not followed.
    EXPECT_EQ(measure->bytes, 3'001'024u);
    // Five entries: A.wav, sub, sub/B.wav, the link and sparse.sf2, so the link counts as an
    // entry. The depth of 1 comes from sub/B.wav lying one folder below Strings.
    EXPECT_EQ(measure->entries, 5u);
    EXPECT_EQ(measure->depth, 1);
    EXPECT_FALSE(measure->stoppedEarly);

    // Four entries is below the five present, and a depth of 0 is below the one level of sub, so
    // each call stops early but still returns a result.
    EXPECT_TRUE(files::measureItem(dir / "Strings", 4, 10)->stoppedEarly);
    EXPECT_TRUE(files::measureItem(dir / "Strings", 100, 0)->stoppedEarly);
    // A single file is measured whole, even with both limits at zero.
    auto file = files::measureItem(dir / "Strings/sparse.sf2", 0, 0);
    ASSERT_TRUE(file);
    EXPECT_EQ(file->bytes, 3'000'000u);
    EXPECT_FALSE(file->stoppedEarly);
    // A missing item gives no measurement at all.
    EXPECT_FALSE(files::measureItem(dir / "missing", 100, 10));
}

TEST(ItemCopyTest, AvailableCapacityIsKnownForAnExistingFolderOnly) {
    TemporaryDirectory dir;
    // A capacity is reported only for a folder that exists.
    EXPECT_TRUE(files::availableCapacity(dir.path()));
    EXPECT_FALSE(files::availableCapacity(dir / "missing"));
}
