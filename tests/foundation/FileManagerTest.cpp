/*
 * Exercises the file helpers on real entries in a temporary folder: shallow and deep listings,
 * copy, move, remove, atomic writes and reads. The listings and readFile return an optional that
 * is empty on failure and can fill a foundation::Error. The mutating calls return a value that
 * tests true on failure and false on success, which is why success is asserted with EXPECT_FALSE.
 * Deep listing reports unreadable folders through the log sink, which one test captures and then
 * resets to null.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include "foundation/FileManager.h"
#include "foundation/ItemCopy.h"
#include "foundation/Log.h"
#include "tests/TestSupport/TemporaryDirectory.h"

namespace files = foundation::files;
using Strings = std::vector<std::string>;

TEST(FileManagerTest, ShallowListingIsSortedBytewiseAndIncludesHiddenEntries) {
    TemporaryDirectory dir;
    for (const char* name : {"b", "B", "a", ".hidden", "_x", "Z"})
        dir.write(name);
    dir.mkdir("sub");
    auto names = files::contentsOfDirectory(dir.path());
    ASSERT_TRUE(names);
    // Bytewise order puts '.' before the uppercase letters, then '_', then lowercase, so "B" and
    // "Z" precede "_x" and "a". The folder "sub" is listed like any file.
    EXPECT_EQ(*names, (Strings{".hidden", "B", "Z", "_x", "a", "b", "sub"}));
}

TEST(FileManagerTest, ListingOfMissingFolderOrFileFailsWithError) {
    TemporaryDirectory dir;
    std::string file = dir.write("f.txt");
    // Both a missing path and a regular file must fail, because listing needs an existing folder.
    for (const std::string& path : {dir / "missing", file}) {
        foundation::Error error;
        EXPECT_FALSE(files::contentsOfDirectory(path, &error)) << path;
        EXPECT_EQ(error.domain, files::errorDomain);
        EXPECT_NE(error.code, 0);
        EXPECT_FALSE(error.localizedDescription.empty());
    }
}

TEST(FileManagerTest, DeepListingGivesFoldersBeforeTheirContentsAndSkipsSymlinkedFolders) {
    TemporaryDirectory dir;
    dir.write("root/b.txt");
    dir.write("root/a/deep/x.sf2");
    dir.write("root/a/y.json");
    std::filesystem::create_directory_symlink(dir / "root", dir / "root/a/loop");
    std::filesystem::create_symlink(dir / "root/b.txt", dir / "root/link.txt");
    auto paths = files::subpathsOfDirectory(dir / "root");
    ASSERT_TRUE(paths);
    // Entries are relative to the root and sorted, with each folder before its contents. The
    // "loop" link back to the root is listed but not entered, which keeps the walk finite. The
    // file link is listed as a plain entry.
    EXPECT_EQ(*paths, (Strings{"a", "a/deep", "a/deep/x.sf2", "a/loop", "a/y.json", "b.txt", "link.txt"}));
    // A missing root fails the whole listing rather than giving an empty list.
    EXPECT_FALSE(files::subpathsOfDirectory(dir / "nothing"));
}

TEST(FileManagerTest, DeepListingSkipsContentsOfUnreadableFolders) {
    // Permission bits do not restrict root, so the locked folder would stay readable and the check
    // would prove nothing.
    if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind root";
    TemporaryDirectory dir;
    dir.write("root/locked/secret.sf2");
    dir.write("root/open/visible.sf2");
    std::filesystem::permissions(dir / "root/locked", std::filesystem::perms::none);
    std::vector<std::string> logged;
    foundation::setLogSink([&](std::string_view line) { logged.emplace_back(line); });
    auto paths = files::subpathsOfDirectory(dir / "root");
    foundation::setLogSink(nullptr);
    ASSERT_TRUE(paths);
    // The locked folder itself is still listed and the walk goes on to "open"; only the locked
    // folder's contents are missing.
    EXPECT_EQ(*paths, (Strings{"locked", "open", "open/visible.sf2"}));
    // The skipped folder is named, so a user can see why an instrument is missing.
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_NE(logged[0].find(dir / "root/locked"), std::string::npos) << logged[0];
}

TEST(FileManagerTest, CopyMoveAndRemoveReportFailures) {
    TemporaryDirectory dir;
    dir.write("src/tree/file.wav", "data");
    // The whole tree is copied, down to the content of the nested file.
    EXPECT_FALSE(files::copyItem(dir / "src", dir / "copy"));
    EXPECT_EQ(files::readFile(dir / "copy/tree/file.wav"), "data");
    // An existing destination is never overwritten, and the call reports a failure.
    EXPECT_TRUE(files::copyItem(dir / "src", dir / "copy")) << "destination exists";
    EXPECT_TRUE(files::copyItem(dir / "missing", dir / "other"));

    // After a successful move, the source name is gone and the tree sits under the new name.
    EXPECT_FALSE(files::moveItem(dir / "copy", dir / "moved"));
    EXPECT_FALSE(files::fileExists(dir / "copy"));
    EXPECT_TRUE(files::isDirectory(dir / "moved/tree"));
    // Moving onto the existing "src" is refused in the same way as copying onto an existing
    // destination.
    EXPECT_TRUE(files::moveItem(dir / "moved", dir / "src")) << "destination exists";

    EXPECT_FALSE(files::removeItem(dir / "moved"));
    // Removing a path that is already gone reports a failure rather than passing silently.
    EXPECT_TRUE(files::removeItem(dir / "moved"));
}

TEST(FileManagerTest, AtomicWriteReplacesContentAndLeavesNoTemporaryFile) {
    TemporaryDirectory dir;
    std::string file = dir / "settings.json";
    // The first call creates the file and the second replaces its content.
    EXPECT_FALSE(files::writeFileAtomically(file, "one"));
    EXPECT_FALSE(files::writeFileAtomically(file, "two"));
    EXPECT_EQ(files::readFile(file), "two");
    // The target is the only entry left afterwards, so no temporary file from either write remains
    // beside it.
    EXPECT_EQ(*files::contentsOfDirectory(dir.path()), (Strings{"settings.json"}));
    // A missing parent folder is not created, so the write fails.
    EXPECT_TRUE(files::writeFileAtomically(dir / "no/such/folder/x", "data"));
}

TEST(FileManagerTest, ReadingAnythingButAnExistingFileFails) {
    TemporaryDirectory dir;
    // A pipe without a writer would block the reader forever.
    std::string pipe = dir / "pipe.json";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    // A folder, a missing path and a FIFO must each fail with a description rather than return
    // data or hang.
    for (const std::string& path : {dir.path(), dir / "missing", pipe}) {
        foundation::Error error;
        EXPECT_FALSE(files::readFile(path, &error)) << path;
        EXPECT_FALSE(error.localizedDescription.empty()) << path;
    }
}
