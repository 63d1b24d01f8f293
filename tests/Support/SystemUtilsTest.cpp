/*
 * Tests the SystemUtils helpers: reading a number at the end of text or of a machine name, cached
 * regular expressions and their capture groups, the process-wide documents path, and work
 * scheduled on queues. The delay tests run on ManualClockTest, so a task's timing is checked by
 * advancing the clock and then calling runDue.
 */
#include <gtest/gtest.h>

#include <future>
#include <vector>

#include "Support/SystemUtils.h"
#include "tests/TestSupport/TemporaryDirectory.h"
#include "tests/foundation/ManualClockFixture.h"

using namespace tessaly;

TEST(SystemUtilsTest, TrailingNumber) {
    // The number must end the text, so a trailing space gives none. Leading zeros are dropped,
    // INT64_MAX still fits, and twenty digits overflow to no value.
    const std::pair<const char*, std::optional<std::int64_t>> cases[] = {
        {"", std::nullopt},
        {"12", 12},
        {"Recording 2", 2},
        {"Recording 12", 12},
        {"Take 007", 7},
        {"a1b22", 22},
        {"Recording", std::nullopt},
        {"Take 3 ", std::nullopt},
        {"x9223372036854775807", INT64_MAX},
        {"x99999999999999999999", std::nullopt},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(trailingNumber(text), expected) << '"' << text << '"';
}

TEST(SystemUtilsTest, DeviceGeneration) {
    // The digits after the letters and before the comma give the generation, even after leading
    // commas or with a minus sign. Names without such a number, and AppleTV11,1, fall back to 10.
    const std::pair<const char*, int> cases[] = {
        {"iPhone14,2", 14},  {"iPad8,1", 8}, {"Watch6,1", 6},  {"iPod9,1", 9},
        {"AppleTV11,1", 10}, {"x86_64", 10}, {"arm64", 10},    {"", 10},
        {",,iPhone7,2", 7},  {",,,", 10},    {"iPhone-3", -3},
    };
    for (const auto& [machine, expected] : cases)
        EXPECT_EQ(deviceGeneration(machine), expected) << machine;

    ScopedEnvironment machine("TESSALY_MACHINE", "iPhone11,8");
    EXPECT_EQ(deviceGeneration(), 11);
}

TEST(SystemUtilsTest, CaptureGroupsGiveEmptyTextForGroupsOutsideTheMatch) {
    auto pattern = cachedRegularExpression("(a)(x)?(b)");
    ASSERT_TRUE(pattern);
    std::string text = "zab";
    std::smatch match;
    ASSERT_TRUE(std::regex_search(text, match, *pattern));
    // Group 0 is the whole match, and the optional group that matched nothing gives empty text.
    EXPECT_EQ(captureGroups(match), (std::vector<std::string>{"ab", "a", "", "b"}));
}

TEST(SystemUtilsTest, RegularExpressionCacheKeepsCompiledPatternsOnly) {
    auto first = cachedRegularExpression("[0-9]+");
    // The same pattern returns the same compiled object. An invalid pattern gives nullptr every
    // time it is requested.
    EXPECT_EQ(first, cachedRegularExpression("[0-9]+"));
    EXPECT_EQ(cachedRegularExpression("(unclosed"), nullptr);
    EXPECT_EQ(cachedRegularExpression("(unclosed"), nullptr);
}

TEST(SystemUtilsTest, DocumentsPathIsKeptForTheProcess) {
    TemporaryDirectory first, second;
    resetDocumentsPath();
    {
        ScopedEnvironment home("TESSALY_HOME", first.path());
        EXPECT_EQ(documentsPath(), first / "Documents");
    }
    ScopedEnvironment home("TESSALY_HOME", second.path());
    // The first path found is kept after the variable changes, until resetDocumentsPath is called.
    // The final reset leaves no kept path for later tests.
    EXPECT_EQ(documentsPath(), first / "Documents");
    resetDocumentsPath();
    EXPECT_EQ(documentsPath(), second / "Documents");
    resetDocumentsPath();
}

using DelayTest = ManualClockTest;

TEST_F(DelayTest, DelayRunsOnTheGivenQueueAfterTheDelay) {
    int ran = 0;
    delay(0.5, main(), [&] { ++ran; });
    // Half the delay is not enough; the task runs once the clock reaches 0.5 s.
    clock->advance(0.25);
    main().runDue();
    EXPECT_EQ(ran, 0);
    clock->advance(0.25);
    main().runDue();
    EXPECT_EQ(ran, 1);
}

TEST_F(DelayTest, SerialQueueRunsWorkInOrder) {
    EXPECT_EQ(serialQueue().label(), "com.vondrel.piano.queue.serial");
    std::vector<int> order;
    std::promise<void> done;
    for (int i = 0; i < 10; ++i)
        serialQueue().async([&, i] { order.push_back(i); });
    // This task is queued after the ten, so waiting for it means all ten have run.
    serialQueue().async([&] { done.set_value(); });
    done.get_future().wait();
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
}
