/*
 * Table-driven tests of the path string helpers. Each row gives a path with its expected last
 * component, extension, path without extension and parent. Trailing and doubled slashes are
 * folded, the root stays "/", and an empty path gives empty results.
 */
#include <gtest/gtest.h>

#include "foundation/Path.h"

using namespace foundation::path;

struct PathCase {
    const char* path;
    const char* last;
    const char* extension;
    const char* withoutExtension;
    const char* parent;
};

TEST(PathTest, ComponentsAndExtensions) {
    // The extension is taken only from the last component: "/a.b/c" has none, "archive.tar.gz"
    // gives "gz", and case is kept. A trailing dot yields an empty extension, yet
    // deletingPathExtension still removes it.
    const PathCase cases[] = {
        {"/tmp/scratch.tiff", "scratch.tiff", "tiff", "/tmp/scratch", "/tmp"},
        {"/tmp/scratch/", "scratch", "", "/tmp/scratch", "/tmp"},
        {"/tmp/lock.sf2//", "lock.sf2", "sf2", "/tmp/lock", "/tmp"},
        {"/tmp", "tmp", "", "/tmp", "/"},
        {"/", "/", "", "/", "/"},
        {"scratch", "scratch", "", "scratch", ""},
        {"", "", "", "", ""},
        {"/a.b/c", "c", "", "/a.b/c", "/a.b"},
        {"/a/archive.tar.gz", "archive.tar.gz", "gz", "/a/archive.tar", "/a"},
        {"/a/61.WAV", "61.WAV", "WAV", "/a/61", "/a"},
        {"/a/name.", "name.", "", "/a/name", "/a"},
        {"/a//b/c.sf2", "c.sf2", "sf2", "/a/b/c", "/a/b"},
        {"///", "/", "", "/", "/"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(lastPathComponent(c.path), c.last);
        EXPECT_EQ(pathExtension(c.path), c.extension);
        EXPECT_EQ(deletingPathExtension(c.path), c.withoutExtension);
        EXPECT_EQ(deletingLastPathComponent(c.path), c.parent);
    }
}

TEST(PathTest, AppendingComponents) {
    // Joining puts exactly one slash between the parts and drops slashes around the component. An
    // empty base gives the component alone, and an empty component leaves the base unchanged.
    const std::tuple<const char*, const char*, const char*> cases[] = {
        {"/tmp", "x.wav", "/tmp/x.wav"},
        {"/tmp/", "x", "/tmp/x"},
        {"/", "x", "/x"},
        {"", "x", "x"},
        {"/tmp", "", "/tmp"},
        {"/tmp", "/x/", "/tmp/x"},
        {"/tmp", "a/b", "/tmp/a/b"},
        {"rel", "sub", "rel/sub"},
    };
    for (const auto& [base, component, expected] : cases) {
        EXPECT_EQ(appendingPathComponent(base, component), expected) << base << " + " << component;
    }
}
