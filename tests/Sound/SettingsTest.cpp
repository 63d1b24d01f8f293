/*
 * Checks how Settings derives its defaults from the device and how it loads, checks, caches and
 * resets stored values. registerAs fakes a device through environment variables, clears the
 * standard store and registers defaults, so each case starts from known values for that screen,
 * idiom and machine. Values such as transpose are read from the store once and then kept in
 * memory. Per-orientation values such as rows and white keys are read and written on every use.
 * The range tests write raw values, some of the wrong type, straight into the store and expect
 * anything outside a setting's range to load as its default.
 */
#include <gtest/gtest.h>

#include <limits>
#include <set>

#include "Sound/Settings.h"
#include "tests/TestSupport/Sound/SoundFixture.h"

using namespace tessaly;
using foundation::UserDefaults;

class SettingsTest : public SoundFixture {
protected:
    // Settings state is process-wide, so it is reset both before and after each test; otherwise it
    // would carry into the next test.
    void SetUp() override {
        SoundFixture::SetUp();
        Settings::reset();
    }
    void TearDown() override {
        Settings::reset();
        SoundFixture::TearDown();
    }
    // Registers the defaults as a device with this screen, idiom and machine would.
    void registerAs(const std::string& screen, const std::string& idiom, const std::string& machine) {
        // The variables are restored when this call returns, so only the registration below sees
        // this device.
        ScopedEnvironment size("TESSALY_SCREEN_SIZE", screen);
        ScopedEnvironment kind("TESSALY_IDIOM", idiom);
        ScopedEnvironment model("TESSALY_MACHINE", machine);
        // Clearing the store first leaves only the newly registered defaults, with no value left
        // from an earlier case.
        UserDefaults::resetStandard();
        Settings::registerDefaultSettings();
    }
};

TEST_F(SettingsTest, WhiteKeysOnScreenDefaultFollowsTheLongSideOfTheScreen) {
    struct Case {
        const char* screen;
        const char* idiom;
        int landscape;
    };
    // The long side decides, whichever way round the size is written: 1024x768 and 768x1024 both
    // give 12. The portrait default is 7 for every screen.
    const Case cases[] = {
        {"736x414", "phone", 11}, {"1024x768", "pad", 12}, {"812x375", "phone", 12}, {"667x375", "phone", 10},
        {"568x320", "phone", 9},  {"480x320", "phone", 8}, {"768x1024", "pad", 12},  {"760x500", "pad", 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.screen);
        registerAs(c.screen, c.idiom, "iPhone12,1");
        EXPECT_EQ(Settings::whiteKeysOnScreen(), c.landscape);
        EXPECT_EQ(UserDefaults::standard().integerForKey(SettingsKey::whiteKeysOnScreenPortrait), 7);
    }
}

TEST_F(SettingsTest, RowsAndBufferLengthDefaultsFollowTheDevice) {
    registerAs("1024x768", "pad", "iPad8,1");
    EXPECT_EQ(Settings::numberOfRows(), 2);
    EXPECT_EQ(Settings::bufferLength(), 6);
    EXPECT_EQ(UserDefaults::standard().integerForKey(SettingsKey::numberOfRowsPortrait), 2);

    // Among these phones only iPhone12,1 gets a buffer of 6. x86_64 reads as generation 10 and
    // gets 7, like the older phones. Every phone defaults to one row.
    for (const auto& [machine, buffer] : {std::pair{"iPhone9,1", 7},
                                          {"iPhone10,3", 7},
                                          {"iPhone11,8", 7},
                                          {"iPhone12,1", 6},
                                          {"x86_64", 7}}) {
        // Settings keeps loaded values in memory, so it is reset on each pass as well as the
        // store.
        Settings::reset();
        registerAs("812x375", "phone", machine);
        EXPECT_EQ(Settings::bufferLength(), buffer) << machine;
        EXPECT_EQ(Settings::numberOfRows(), 1);
    }
}

TEST_F(SettingsTest, ConstantDefaults) {
    registerAs("1024x768", "pad", "x86_64");
    EXPECT_TRUE(Settings::showScrollbar());
    EXPECT_FALSE(Settings::deferSystemGestures());
    EXPECT_EQ(Settings::keyLabelType(), KeyLabelType::plainSingle);
    EXPECT_FALSE(Settings::showSustainPedal());
    EXPECT_TRUE(Settings::scrollWithFinger());
    EXPECT_TRUE(Settings::lockRows());
    EXPECT_EQ(Settings::transpose(), 0.0);
    EXPECT_EQ(Settings::fineTuning(), 0.0);
    EXPECT_EQ(Settings::releaseDuration(), ReleaseDuration::normal);
    EXPECT_FALSE(Settings::allowPortraitMode());
    // Counts every registered default, so adding or removing one must change this number.
    EXPECT_EQ(UserDefaults::standard().dictionaryRepresentation().size(), 15u);
}

TEST_F(SettingsTest, StoredValuesOutsideTheirRangeLoadAsTheDefaultCase) {
    struct Case {
        const char* key;
        long long stored;
        int expected;
    };
    // Buffer length keeps values from 5 to 12 and falls back to 6 on this pad. Release duration
    // keeps 0 to 4 and key label type keeps 0 to 3; both fall back to 1.
    const Case cases[] = {
        {SettingsKey::bufferLength, 4, 6},    {SettingsKey::bufferLength, 13, 6},
        {SettingsKey::bufferLength, 5, 5},    {SettingsKey::bufferLength, 12, 12},
        {SettingsKey::releaseDuration, 5, 1}, {SettingsKey::releaseDuration, -1, 1},
        {SettingsKey::releaseDuration, 4, 4}, {SettingsKey::keyLabelType, 4, 1},
        {SettingsKey::keyLabelType, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.key) + "=" + std::to_string(c.stored));
        Settings::reset();
        registerAs("1024x768", "pad", "x86_64");
        UserDefaults::standard().setInteger(c.key, c.stored);
        // Picks the getter by key and compares enum settings by their stored integers.
        int loaded = std::string(c.key) == SettingsKey::bufferLength ? Settings::bufferLength()
                     : std::string(c.key) == SettingsKey::releaseDuration
                         ? static_cast<int>(Settings::releaseDuration())
                         : static_cast<int>(Settings::keyLabelType());
        EXPECT_EQ(loaded, c.expected);
    }
}

TEST_F(SettingsTest, TranspositionsOutsideTheirSaneRangeLoadAsZero) {
    struct Case {
        const char* key;
        UserDefaults::Value stored;
        double expected;
    };
    // Transpose keeps values from -127 to 127 and fine tuning from -100 to 100, whole or
    // fractional. Anything else, including the strings "inf" and "-inf", loads as 0. A fractional
    // buffer length drops its fraction, so 12.7 loads as 12, while 1e300 falls back to 6.
    const Case cases[] = {
        {SettingsKey::transpose, 1e300, 0},    {SettingsKey::transpose, -1e300, 0},
        {SettingsKey::transpose, 128, 0},      {SettingsKey::transpose, "inf", 0},
        {SettingsKey::transpose, -12, -12},    {SettingsKey::transpose, 127, 127},
        {SettingsKey::fineTuning, 1e300, 0},   {SettingsKey::fineTuning, -101, 0},
        {SettingsKey::fineTuning, "-inf", 0},  {SettingsKey::fineTuning, 35.5, 35.5},
        {SettingsKey::bufferLength, 1e300, 6}, {SettingsKey::bufferLength, 12.7, 12},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.key) + "=" + c.stored.dump());
        Settings::reset();
        registerAs("1024x768", "pad", "x86_64");
        UserDefaults::standard().setObject(c.key, c.stored);
        double loaded = std::string(c.key) == SettingsKey::transpose    ? Settings::transpose()
                        : std::string(c.key) == SettingsKey::fineTuning ? Settings::fineTuning()
                                                                        : Settings::bufferLength();
        EXPECT_EQ(loaded, c.expected);
    }
}

TEST_F(SettingsTest, ResetForgetsEveryStoredSetting) {
    registerAs("1024x768", "pad", "x86_64");
    Settings::setShowScrollbar(false);
    Settings::setDeferSystemGestures(true);
    Settings::setKeyLabelType(KeyLabelType::colorEach);
    Settings::setShowSustainPedal(true);
    Settings::setScrollWithFinger(false);
    Settings::setLockRows(false);
    Settings::setTranspose(3);
    Settings::setFineTuning(20);
    Settings::setReleaseDuration(ReleaseDuration::longer);
    Settings::setBufferLength(9);
    // After reset, every setting changed above reads as its default again. The map also shows the
    // landscape rows and white keys.
    Settings::reset();
    EXPECT_EQ(Settings::effectiveValues(),
              (UserDefaults::Value{{SettingsKey::showScrollbar, true},
                                   {SettingsKey::deferSystemGestures, false},
                                   {SettingsKey::keyLabelType, 1},
                                   {SettingsKey::showSustainPedal, false},
                                   {SettingsKey::scrollWithFinger, true},
                                   {SettingsKey::lockRows, true},
                                   {SettingsKey::transpose, 0.0},
                                   {SettingsKey::fineTuning, 0.0},
                                   {SettingsKey::releaseDuration, 1},
                                   {SettingsKey::bufferLength, 7},
                                   {SettingsKey::numberOfRowsLandscape, 2},
                                   {SettingsKey::whiteKeysOnScreenLandscape, 12}}));
}

TEST_F(SettingsTest, StoredStaticIsLoadedOnceAndAssignmentStaysInMemory) {
    registerAs("1024x768", "pad", "x86_64");
    // The first read loads 2 and keeps it, so the later store write of -3 isn't seen.
    // setTranspose(5) changes only the in-memory value and leaves -3 in the store.
    UserDefaults::standard().setDouble(SettingsKey::transpose, 2);
    EXPECT_EQ(Settings::transpose(), 2);
    UserDefaults::standard().setDouble(SettingsKey::transpose, -3);
    EXPECT_EQ(Settings::transpose(), 2);
    Settings::setTranspose(5);
    EXPECT_EQ(Settings::transpose(), 5);
    EXPECT_EQ(UserDefaults::standard().doubleForKey(SettingsKey::transpose), -3);
}

TEST_F(SettingsTest, PerOrientationValuesAreReadAndWrittenOnEveryUse) {
    registerAs("1024x768", "pad", "x86_64");
    for (long long rows : {1LL, 2LL}) {
        // Each set is written straight to the store under the landscape key, since this device is
        // in landscape.
        Settings::setNumberOfRows(rows);
        EXPECT_EQ(Settings::numberOfRows(), rows);
        EXPECT_EQ(UserDefaults::standard().integerForKey(SettingsKey::numberOfRowsLandscape), rows);
    }
    // A value written to the store directly is seen on the next read, because per-orientation
    // values are not cached.
    UserDefaults::standard().setInteger(SettingsKey::whiteKeysOnScreenLandscape, 20);
    EXPECT_EQ(Settings::whiteKeysOnScreen(), 20);
    Settings::setWhiteKeysOnScreen(31); // not among the settings page's choices, yet within them
    EXPECT_EQ(UserDefaults::standard().integerForKey(SettingsKey::whiteKeysOnScreenLandscape), 31);
    EXPECT_EQ(Settings::whiteKeysOnScreen(), 31);
}

// Every stored setting, each with a value below, at both ends of, and above its range, and the
// largest integer: a value outside the range loads as the default (on this 1024 x 768 pad of an
// unknown generation: 2 rows, 12 white keys; an out-of-range buffer length gives 6). A Bool reads
// as the store reads it.
TEST_F(SettingsTest, EveryStoredSettingLoadsWithinItsRange) {
    using Value = UserDefaults::Value;
    // These probe both extremes of a stored integer; each must load as the setting's default.
    const long long largest = std::numeric_limits<long long>::max();
    const long long smallest = std::numeric_limits<long long>::min();
    struct Case {
        const char* key;
        Value stored;
        Value loads;
    };
    std::vector<Case> cases = {
        {SettingsKey::keyLabelType, -1, 1},
        {SettingsKey::keyLabelType, 0, 0},
        {SettingsKey::keyLabelType, 3, 3},
        {SettingsKey::keyLabelType, 4, 1},
        {SettingsKey::keyLabelType, largest, 1},
        {SettingsKey::releaseDuration, -1, 1},
        {SettingsKey::releaseDuration, 0, 0},
        {SettingsKey::releaseDuration, 4, 4},
        {SettingsKey::releaseDuration, 5, 1},
        {SettingsKey::releaseDuration, largest, 1},
        {SettingsKey::bufferLength, 4, 6},
        {SettingsKey::bufferLength, 5, 5},
        {SettingsKey::bufferLength, 12, 12},
        {SettingsKey::bufferLength, 13, 6},
        {SettingsKey::bufferLength, largest, 6},
        {SettingsKey::transpose, -127.5, 0.0},
        {SettingsKey::transpose, -127, -127.0},
        {SettingsKey::transpose, 127, 127.0},
        {SettingsKey::transpose, 127.5, 0.0},
        {SettingsKey::transpose, largest, 0.0},
        {SettingsKey::fineTuning, -100.5, 0.0},
        {SettingsKey::fineTuning, -100, -100.0},
        {SettingsKey::fineTuning, 100, 100.0},
        {SettingsKey::fineTuning, 100.5, 0.0},
        {SettingsKey::fineTuning, largest, 0.0},
        {SettingsKey::numberOfRowsLandscape, 0, 2},
        {SettingsKey::numberOfRowsLandscape, 1, 1},
        {SettingsKey::numberOfRowsLandscape, 2, 2},
        {SettingsKey::numberOfRowsLandscape, 3, 2},
        {SettingsKey::numberOfRowsLandscape, 100000, 2},
        {SettingsKey::numberOfRowsLandscape, largest, 2},
        {SettingsKey::numberOfRowsLandscape, smallest, 2},
        {SettingsKey::numberOfRowsLandscape, "1e300", 2},
        {SettingsKey::whiteKeysOnScreenLandscape, 6, 12},
        {SettingsKey::whiteKeysOnScreenLandscape, 7, 7},
        {SettingsKey::whiteKeysOnScreenLandscape, 42, 42},
        {SettingsKey::whiteKeysOnScreenLandscape, 43, 12},
        {SettingsKey::whiteKeysOnScreenLandscape, largest, 12},
    };
    // Each Bool setting reads back false and true as stored, and the largest integer reads as
    // true.
    for (const char* key :
         {SettingsKey::showScrollbar, SettingsKey::deferSystemGestures, SettingsKey::showSustainPedal,
          SettingsKey::scrollWithFinger, SettingsKey::lockRows}) {
        cases.push_back({key, false, false});
        cases.push_back({key, true, true});
        cases.push_back({key, largest, true});
    }
    std::set<std::string> covered;
    // The store is cleared and the defaults registered again for every case, so each case checks
    // one stored value alone.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.key) + "=" + c.stored.dump());
        Settings::reset();
        registerAs("1024x768", "pad", "x86_64");
        UserDefaults::standard().setObject(c.key, c.stored);
        const auto loaded = Settings::effectiveValues();
        // The key must appear in effectiveValues before its value is compared.
        ASSERT_TRUE(loaded.contains(c.key));
        EXPECT_EQ(loaded[c.key], c.loads);
        covered.insert(c.key);
    }
    // Every key that effectiveValues reports must have at least one case above, so a new setting
    // without range cases fails here.
    const auto every = Settings::effectiveValues();
    for (const auto& [key, value] : every.items())
        EXPECT_TRUE(covered.count(key)) << key << " has no range case";
}

TEST_F(SettingsTest, ScreenLayoutValues) {
    struct Case {
        const char* screen;
        const char* idiom;
        bool notched;
        double sideInset;
    };
    // Every size counts as landscape, including 375x667 written portrait-first. Only the 812x375
    // phone is notched, and its side inset is 0.51 of the short side: 0.51 × 375 = 191.25.
    const Case cases[] = {
        {"1024x768", "pad", false, 0},
        {"812x375", "phone", true, 0.51 * 375},
        {"375x667", "phone", false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.screen);
        ScopedEnvironment size("TESSALY_SCREEN_SIZE", c.screen);
        ScopedEnvironment idiom("TESSALY_IDIOM", c.idiom);
        EXPECT_TRUE(Settings::isLandscape());
        EXPECT_FALSE(Settings::isPortrait());
        EXPECT_EQ(Settings::headerHeight(), 40);
        EXPECT_EQ(Settings::topInset(), 0);
        EXPECT_EQ(Settings::isNotchedPhone(), c.notched);
        EXPECT_DOUBLE_EQ(Settings::sideInset(), c.sideInset);
    }
}
