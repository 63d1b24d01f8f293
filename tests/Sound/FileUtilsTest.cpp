/*
 * Checks the FileUtils listing helpers against a throwaway directory tree, and checks the fixed
 * table of General MIDI program names.
 */
#include <gtest/gtest.h>

#include "Sound/FileUtils.h"
#include "Sound/GeneralMIDIProgramNames.h"
#include "tests/TestSupport/TemporaryDirectory.h"

using tessaly::FileUtils;
using Strings = std::vector<std::string>;

TEST(FileUtilsTest, FilesMatchesExtensionsWithoutRegardToCaseAtAnyDepth) {
    TemporaryDirectory dir;
    dir.write("bank.sf2");
    dir.write("a/b/BANK.Sf2");
    dir.write("a/other.dls");
    dir.mkdir("Sounds.sf2");
    dir.write(".hidden/x.sf2");
    // Results are full paths sorted bytewise, so .hidden comes before Sounds, then a, then bank. A
    // folder named Sounds.sf2 and a file inside a hidden folder both still match.
    EXPECT_EQ(FileUtils::files(dir.path(), "SF2"),
              (Strings{dir / ".hidden/x.sf2", dir / "Sounds.sf2", dir / "a/b/BANK.Sf2", dir / "bank.sf2"}));
    EXPECT_TRUE(FileUtils::files(dir / "missing", "sf2").empty());
}

TEST(FileUtilsTest, ContentsOfDirectoryGivesFullPathsOrNothing) {
    TemporaryDirectory dir;
    std::string file = dir.write("one.wav");
    dir.mkdir("two");
    // A trailing slash on the argument gives no doubled separator in the results. A plain file or
    // an absent path gives an empty list rather than an error.
    EXPECT_EQ(FileUtils::contentsOfDirectory(dir.path() + "/"), (Strings{dir / "one.wav", dir / "two"}));
    EXPECT_TRUE(FileUtils::contentsOfDirectory(file).empty());
    EXPECT_TRUE(FileUtils::contentsOfDirectory(dir / "missing").empty());
}

TEST(GeneralMIDIProgramNamesTest, HoldsTheStandardNamesWithClavinet) {
    const auto& names = tessaly::generalMIDIProgramNames();
    EXPECT_EQ(names.size(), 128u);
    EXPECT_EQ(names[0], "Acoustic Grand Piano");
    EXPECT_EQ(names[7], "Clavinet");
    EXPECT_EQ(names[40], "Violin");
    EXPECT_EQ(names[127], "Gunshot");
    for (const auto& name : names)
        EXPECT_FALSE(name.empty());
}
