/*
 * Checks folderTree, which turns a folder into a flat, depth-first list of entries, each with its
 * relative path, its kind and an end index. The end index is the position just past the last entry
 * below that one, so the subtree of entry i occupies the range from i+1 up to end. DescriptorLimit
 * lowers the open-file limit far below the nesting depth, to show that the walk can go deeper than
 * the number of descriptors it may hold.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <sys/resource.h>

#include "foundation/FolderTree.h"
#include "tests/TestSupport/TemporaryDirectory.h"

namespace files = foundation::files;
using Kind = files::FolderTreeEntry::Kind;

namespace {

// Lowers the number of descriptors the process may hold for the life of the object.
class DescriptorLimit {
public:
    // Only the soft limit is lowered, and never raised above its current value; the hard limit is
    // untouched, so the destructor can set the saved soft limit again.
    explicit DescriptorLimit(rlim_t limit) {
        ::getrlimit(RLIMIT_NOFILE, &saved_);
        rlimit lowered = saved_;
        lowered.rlim_cur = std::min(limit, saved_.rlim_cur);
        ::setrlimit(RLIMIT_NOFILE, &lowered);
    }
    ~DescriptorLimit() { ::setrlimit(RLIMIT_NOFILE, &saved_); }

private:
    rlimit saved_{};
};

} // namespace

TEST(FolderTreeTest, GivesEachEntryItsKindAndTheEndOfWhatLiesBelowIt) {
    TemporaryDirectory dir;
    dir.write("root/a/deep/x.sf2");
    dir.write("root/b.txt");
    std::filesystem::create_directory_symlink(dir / "root", dir / "root/a/loop");
    std::filesystem::create_symlink(dir / "root/b.txt", dir / "root/link.txt");
    std::filesystem::create_symlink(dir / "root/gone", dir / "root/dangling");
    auto tree = files::folderTree(dir / "root");
    ASSERT_TRUE(tree);

    struct Expected {
        const char* path;
        Kind kind;
        std::size_t end;
    };
    // For a leaf, end is its own index plus one. "a" at index 0 holds a/deep, a/deep/x.sf2 and
    // a/loop, so its end is 4; "a/deep" at 1 ends at 3. Links to folders and dangling links are
    // leaves of kind folderLink and missing, while a link to a file reports file.
    const Expected expected[] = {
        {"a", Kind::folder, 4},          {"a/deep", Kind::folder, 3}, {"a/deep/x.sf2", Kind::file, 3},
        {"a/loop", Kind::folderLink, 4}, {"b.txt", Kind::file, 5},    {"dangling", Kind::missing, 6},
        {"link.txt", Kind::file, 7},
    };
    ASSERT_EQ(tree->size(), std::size(expected));
    for (std::size_t i = 0; i < tree->size(); ++i) {
        SCOPED_TRACE((*tree)[i].path);
        EXPECT_EQ((*tree)[i].path, expected[i].path);
        EXPECT_EQ((*tree)[i].kind, expected[i].kind);
        EXPECT_EQ((*tree)[i].end, expected[i].end);
    }
    EXPECT_EQ((*tree)[2].name(), "x.sf2");
    // A root that is a file, or that does not exist, gives no tree at all.
    EXPECT_FALSE(files::folderTree(dir / "root/b.txt"));
    EXPECT_FALSE(files::folderTree(dir / "nothing"));
}

TEST(FolderTreeTest, FoldersDeeperThanTheDescriptorLimitAreWalkedWhole) {
    // Each level holds a file after its sub-folder, so every level is returned to once the folders
    // below it are done.
    TemporaryDirectory dir;
    const int levels = 200;
    std::string folder = "root";
    for (int level = 0; level < levels; ++level) {
        folder += "/d";
        dir.write(folder + "/z" + std::to_string(level));
    }
    // The limit is lowered only after the setup has written its files, so the setup itself is not
    // constrained.
    DescriptorLimit limit(64);
    auto tree = files::folderTree(dir / "root");
    ASSERT_TRUE(tree);
    // Each level holds one folder "d" and one file, giving 2 * 200 entries.
    ASSERT_EQ(tree->size(), std::size_t(2 * levels));
    // The first entry is the outermost "d", whose subtree runs to the end of the list.
    EXPECT_EQ(tree->front().end, tree->size());
    // Each level's file follows everything below its sub-folder, so level 0's file is last and
    // level 1's file comes just before it.
    EXPECT_EQ(tree->back().path, "d/z0");
    EXPECT_EQ((*tree)[tree->size() - 2].path, "d/d/z1");
}
