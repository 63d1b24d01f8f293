/*
 * Tests UserDefaults, a key-value store kept as a JSON object in a file. Registered defaults lie
 * under stored values and are never written, while each set or remove rewrites the file. A file
 * that cannot be used is reported once in the log and moved aside to the next free ".corrupt"
 * name. The fixture captures log lines so each test can count reports, and gives each test a
 * temporary folder whose config subfolder holds the file.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "foundation/FileManager.h"
#include "foundation/Log.h"
#include "foundation/UserDefaults.h"
#include "tests/TestSupport/TemporaryDirectory.h"

using foundation::UserDefaults;
using Json = nlohmann::json;

class UserDefaultsTest : public ::testing::Test {
protected:
    void SetUp() override {
        foundation::setLogSink([this](std::string_view line) { logged.emplace_back(line); });
    }
    void TearDown() override { foundation::setLogSink(nullptr); }

    TemporaryDirectory dir;
    // The config folder does not exist yet, so the store must create it on its first write.
    std::string file = dir / "config/defaults.json";
    std::vector<std::string> logged;
};

TEST_F(UserDefaultsTest, RegisteredDefaultsAreReadButNeverSaved) {
    UserDefaults defaults(file);
    defaults.registerDefaults({{"showScrollbar", true}, {"transpose", 0.0}});
    EXPECT_TRUE(defaults.boolForKey("showScrollbar"));
    // Registering defaults alone writes nothing.
    EXPECT_FALSE(foundation::files::fileExists(file));

    defaults.setDouble("transpose", 2.5);
    EXPECT_EQ(defaults.doubleForKey("transpose"), 2.5);
    defaults.removeObjectForKey("transpose");
    EXPECT_EQ(defaults.doubleForKey("transpose"), 0.0);
    // After the removal, reads fall back to the registered 0.0, and the file holds an empty object
    // rather than the default.
    EXPECT_EQ(Json::parse(*foundation::files::readFile(file)), Json::object());
}

TEST_F(UserDefaultsTest, StoredValuesSurviveReloading) {
    {
        UserDefaults defaults(file);
        defaults.setInteger("launchCount", 3);
        defaults.setString("instrument", "${bundle}/Instruments/Grand Piano");
        defaults.setBool("lockRows", false);
    }
    UserDefaults reloaded(file);
    // The stored false wins over the registered true.
    reloaded.registerDefaults({{"lockRows", true}});
    EXPECT_EQ(reloaded.integerForKey("launchCount"), 3);
    EXPECT_EQ(reloaded.stringForKey("instrument"), "${bundle}/Instruments/Grand Piano");
    EXPECT_FALSE(reloaded.boolForKey("lockRows"));
    // A valid file produces no log lines.
    EXPECT_TRUE(logged.empty());
}

TEST_F(UserDefaultsTest, TypedReadsCoerceBetweenKinds) {
    struct Case {
        Json stored;
        bool asBool;
        std::int64_t asInteger;
        double asDouble;
        std::optional<std::string> asString;
    };
    // Numbers truncate toward zero as integers (3.9 gives 3, -3.9 gives -3) and are true when
    // nonzero. Booleans give 1 or 0 but no string. Numeric strings parse, so "7.5" gives 7 and
    // 7.5, while "YES" is true and "0" and "piano" are false. Arrays and null give false, 0 and no
    // string. 1e300 clamps to INT64_MAX.
    const Case cases[] = {
        {3.9, true, 3, 3.9, "3.9"},
        {-3.9, true, -3, -3.9, "-3.9"},
        {true, true, 1, 1.0, std::nullopt},
        {false, false, 0, 0.0, std::nullopt},
        {"12", true, 12, 12.0, "12"},
        {"7.5", true, 7, 7.5, "7.5"},
        {"YES", true, 0, 0.0, "YES"},
        {"0", false, 0, 0.0, "0"},
        {"piano", false, 0, 0.0, "piano"},
        {Json::array({1}), false, 0, 0.0, std::nullopt},
        {nullptr, false, 0, 0.0, std::nullopt},
        {1e300, true, INT64_MAX, 1e300, "1e+300"},
        {9223372036854775807LL, true, INT64_MAX, 9223372036854775807.0, "9223372036854775807"},
    };
    UserDefaults defaults(file);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored.dump());
        defaults.setObject("k", c.stored);
        EXPECT_EQ(defaults.boolForKey("k"), c.asBool);
        EXPECT_EQ(defaults.integerForKey("k"), c.asInteger);
        EXPECT_EQ(defaults.doubleForKey("k"), c.asDouble);
        EXPECT_EQ(defaults.stringForKey("k"), c.asString);
    }
    // Absent keys read as false, 0 and nullopt.
    EXPECT_FALSE(defaults.boolForKey("absent"));
    EXPECT_EQ(defaults.integerForKey("absent"), 0);
    EXPECT_EQ(defaults.stringForKey("absent"), std::nullopt);
}

TEST_F(UserDefaultsTest, CorruptFilesAreReportedOnceAndEachKeptAsideUnderItsOwnNumber) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"{ not json", ".corrupt"}, {"[1, 2]", ".corrupt.2"}, {"\"text\"", ".corrupt.3"}};
    for (const auto& [content, aside] : cases) {
        SCOPED_TRACE(content);
        logged.clear();
        dir.write("config/defaults.json", content);
        UserDefaults defaults(file);
        defaults.registerDefaults({{"bufferLength", 6}});
        // The registered default still answers while the stored file is unusable.
        EXPECT_EQ(defaults.integerForKey("bufferLength"), 6);
        ASSERT_EQ(logged.size(), 1u);
        // The single log line names the place where the bad content was kept.
        EXPECT_NE(logged[0].find("defaults.json" + aside), std::string::npos) << logged[0];
        EXPECT_EQ(foundation::files::readFile(file + aside), content);

        defaults.setInteger("bufferLength", 8);
        EXPECT_EQ(Json::parse(*foundation::files::readFile(file)), (Json{{"bufferLength", 8}}));
        EXPECT_EQ(foundation::files::readFile(file + aside), content);
        // Writing the fresh file adds no further report.
        EXPECT_EQ(logged.size(), 1u);
    }
    // Every earlier copy is still there.
    for (const auto& [content, aside] : cases)
        EXPECT_EQ(foundation::files::readFile(file + aside), content);
}

TEST_F(UserDefaultsTest, FileThatCannotBeMovedAsideIsLeftUntouched) {
    // A folder in place of the file can be neither parsed nor replaced by a write, and every
    // name it could be moved aside to is taken.
    dir.mkdir("config/defaults.json/inside");
    dir.mkdir("config/defaults.json.corrupt/inside");
    for (int number = 2; number <= 100; ++number)
        dir.mkdir("config/defaults.json.corrupt." + std::to_string(number));
    // With no name left to move the file to, construction still logs exactly once, and the store
    // keeps working in memory while the folder in the way is left untouched.
    UserDefaults defaults(file);
    ASSERT_EQ(logged.size(), 1u);
    defaults.setInteger("launchCount", 1);
    EXPECT_EQ(defaults.integerForKey("launchCount"), 1);
    EXPECT_TRUE(foundation::files::isDirectory(dir / "config/defaults.json/inside"));
}

TEST_F(UserDefaultsTest, FilesTooLargeOrTooDeeplyNestedAreSetAsideLikeUnparsableOnes) {
    // 20,000 nested arrays, and a string of 2 << 20 = 2,097,152 characters; each is refused like a
    // parse error and moved aside.
    const std::string deep = "{\"a\":" + std::string(20000, '[') + std::string(20000, ']') + "}";
    const std::string large = "{\"a\":\"" + std::string(2 << 20, 'x') + "\"}";
    for (const std::string& content : {deep, large}) {
        logged.clear();
        dir.write("config/defaults.json", content);
        UserDefaults defaults(file);
        ASSERT_EQ(logged.size(), 1u);
        // Nothing from the refused file can be read.
        EXPECT_FALSE(defaults.objectForKey("a"));
        defaults.setInteger("launchCount", 1);
        // The rewritten file holds only what was set, not a re-printed copy of the nesting.
        EXPECT_EQ(Json::parse(*foundation::files::readFile(file)), (Json{{"launchCount", 1}}));
    }
    // The two refused files received ".corrupt" and ".corrupt.2", in the order they were met.
    EXPECT_EQ(foundation::files::readFile(file + ".corrupt"), deep);
    EXPECT_EQ(foundation::files::readFile(file + ".corrupt.2"), large);
}

TEST_F(UserDefaultsTest, ASymbolicLinkToTheFileStaysALinkAndTheFileItNamesIsWritten) {
    const std::string real = dir.write("dotfiles/tessaly.json", R"({"launchCount": 3})");
    dir.mkdir("config");
    // The config folder is created by hand here because the link is placed inside it.
    std::filesystem::create_symlink(real, file);
    UserDefaults defaults(file);
    EXPECT_EQ(defaults.integerForKey("launchCount"), 3);
    defaults.setInteger("launchCount", 4);
    // A write that renamed a new file over this path would have replaced the link with a plain
    // file; this check rules that out.
    EXPECT_TRUE(std::filesystem::is_symlink(file));
    EXPECT_EQ(Json::parse(*foundation::files::readFile(real)), (Json{{"launchCount", 4}}));
}

TEST_F(UserDefaultsTest, DictionaryRepresentationOverlaysStoredOnRegistered) {
    UserDefaults defaults(file);
    defaults.registerDefaults({{"a", 1}, {"b", 2}});
    defaults.setInteger("b", 3);
    defaults.setInteger("c", 4);
    // The stored "b" of 3 overrides the registered 2; "a" comes only from registration and "c"
    // only from storage.
    EXPECT_EQ(defaults.dictionaryRepresentation(), (Json{{"a", 1}, {"b", 3}, {"c", 4}}));
}

TEST_F(UserDefaultsTest, StandardStoreLivesInTheConfigFolderOfTessalyHome) {
    ScopedEnvironment home("TESSALY_HOME", dir.path());
    // Called before, so standard() is built again under the new TESSALY_HOME, and after, so later
    // tests do not keep a store that points into this test's folder.
    UserDefaults::resetStandard();
    UserDefaults::standard().setInteger("useCount", 2);
    EXPECT_EQ(UserDefaults::standard().filePath(), dir / "config/defaults.json");
    EXPECT_TRUE(foundation::files::fileExists(dir / "config/defaults.json"));
    UserDefaults::resetStandard();
}
