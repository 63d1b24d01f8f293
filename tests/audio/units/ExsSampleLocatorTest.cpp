/*
 * Tests how an EXS sample's stored folder and file name are resolved to a file on disk. The kit
 * file path is always root/Kit/kit.exs and the documents folder is always root/Docs, inside a
 * fresh temporary directory. The fixture's touch creates sample files, and locate feeds a folder
 * and file name to the locator. The cases fix the order of lookup: the stored folder first, then a
 * "FixedPath" folder mapped under documents, then the exs's own folder, then a case-ignoring
 * search below it. They also check that relative folders ignore the working folder, and that a
 * mapping can't leave documents.
 */
#include "audio/units/ExsSampleLocator.h"

#include "tests/TestSupport/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

class ExsSampleLocatorTest : public ::testing::Test {
protected:
    // Kit exists before each test, so the exs path's folder is real even when a test puts nothing
    // in it.
    void SetUp() override { fs::create_directories(root_ / "Kit"); }

    // Creates root/relative with any missing parent folders and writes one byte into it; returns
    // the full path so tests can compare it with locate's result.
    fs::path touch(const fs::path& relative) {
        const fs::path path = root_ / relative;
        fs::create_directories(path.parent_path());
        std::ofstream(path) << "x";
        return path;
    }

    // Every call uses the same exs path and documents folder, so cases differ only by folder and
    // fileName; kit.exs itself is never written.
    std::optional<std::string> locate(const std::string& folder, const std::string& fileName) {
        audio::ExsSample sample;
        sample.folder = folder;
        sample.fileName = fileName;
        return audio::locateExsSample(sample, (root_ / "Kit" / "kit.exs").string(),
                                      (root_ / "Docs").string());
    }

    TemporaryDirectory folder_;
    // Declared after folder_, so it is initialised from an already constructed temporary
    // directory.
    const fs::path root_{folder_.path()};
};

} // namespace

TEST_F(ExsSampleLocatorTest, PrefersTheStoredFolder) {
    const auto stored = touch("Elsewhere/a.wav");
    touch("Kit/a.wav");
    EXPECT_EQ(locate((root_ / "Elsewhere").string(), "a.wav"), stored.string());
}

TEST_F(ExsSampleLocatorTest, MapsAPreparedFolderIntoDocuments) {
    const auto copy = touch("Docs/Sounds/Kit/FixedPathSamples/a.wav");
    // The remainder after "FixedPath" is taken under Docs. With no prefix, a leading slash or
    // "Volume:", the result is the same Docs/Sounds/Kit/FixedPathSamples/a.wav.
    EXPECT_EQ(locate("FixedPath/Sounds/Kit/FixedPathSamples", "a.wav"), copy.string());
    EXPECT_EQ(locate("/FixedPath/Sounds/Kit/FixedPathSamples", "a.wav"), copy.string());
    EXPECT_EQ(locate("Volume:FixedPath/Sounds/Kit/FixedPathSamples", "a.wav"), copy.string());
}

TEST_F(ExsSampleLocatorTest, FallsBackToTheExsFolderThenASearchIgnoringCase) {
    const auto beside = touch("Kit/a.wav");
    EXPECT_EQ(locate("/Users/nobody/Samples", "a.wav"), beside.string());

    touch("Kit/.hidden/B.WAV");
    touch("Kit/deep/er/B.WAV");
    const auto shallow = touch("Kit/deep/B.WAV");
    // B.WAV also sits in a hidden folder and one level deeper, yet Kit/deep/B.WAV is returned,
    // while the name "b.wav" is matched ignoring case.
    EXPECT_EQ(locate("/Users/nobody", "b.wav"), shallow.string());

    EXPECT_FALSE(locate("/Users/nobody", "missing.wav"));
    // Kit/a.wav exists, yet a file name that climbs a folder yields nothing.
    EXPECT_FALSE(locate("", "../Kit/a.wav"));
}

TEST_F(ExsSampleLocatorTest, ARelativeStoredFolderIsNotLookedUpInTheWorkingFolder) {
    // Decoys where a relative folder would find them if it were taken from the working folder.
    touch("Work/FixedPath/Sounds/Kit/FixedPathSamples/a.wav");
    touch("Work/Elsewhere/b.wav");
    const auto copy = touch("Docs/Sounds/Kit/FixedPathSamples/a.wav");
    const auto beside = touch("Kit/b.wav");
    // EXPECT_EQ doesn't return early, so the working folder is always restored at the end.
    const fs::path kept = fs::current_path();
    fs::current_path(root_ / "Work");
    struct Case {
        std::string folder;
        std::string fileName;
        std::string expected;
    };
    // "Elsewhere" has no FixedPath part and must not reach Work/Elsewhere, so b.wav is found
    // beside the exs.
    for (const Case& c : {Case{"FixedPath/Sounds/Kit/FixedPathSamples", "a.wav", copy.string()},
                          Case{"Elsewhere", "b.wav", beside.string()}})
        EXPECT_EQ(locate(c.folder, c.fileName), c.expected) << c.folder;
    fs::current_path(kept);
}

TEST_F(ExsSampleLocatorTest, APreparedFolderCannotClimbOutOfDocuments) {
    touch("secret.wav");
    // Mapped under Docs, "Sounds/../.." would lead back to root, where secret.wav is, so nothing
    // may be returned.
    EXPECT_FALSE(locate("FixedPath/Sounds/../..", "secret.wav"));
}
