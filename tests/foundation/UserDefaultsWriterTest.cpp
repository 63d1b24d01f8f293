// The background writer of the user defaults, a thread of its own: run under ThreadSanitizer too.
#include <gtest/gtest.h>

#include <string>

#include "foundation/FileManager.h"
#include "foundation/UserDefaults.h"
#include "tests/TestSupport/TemporaryDirectory.h"

using foundation::UserDefaults;
using Json = nlohmann::json;

class UserDefaultsWriterTest : public ::testing::Test {
protected:
    TemporaryDirectory dir;
    std::string file = dir / "config/defaults.json";
};

TEST_F(UserDefaultsWriterTest, ValuesWrittenLaterAreReadAtOnceAndReachTheFile) {
    {
        UserDefaults defaults(file);
        defaults.setDouble("transpose", 1);
        for (int i = 1; i <= 200; ++i)
            defaults.setObjectWritingLater("keyboard_offset_0_of_1_Piano", i / 10.0);
        EXPECT_EQ(defaults.doubleForKey("keyboard_offset_0_of_1_Piano"), 20.0);
        defaults.synchronize();
        EXPECT_EQ(Json::parse(*foundation::files::readFile(file)),
                  (Json{{"transpose", 1.0}, {"keyboard_offset_0_of_1_Piano", 20.0}}));
        // A plain write after a pending one keeps both; going away writes what is still pending.
        defaults.setObjectWritingLater("keyboard_offset_0_of_1_Piano", 7.5);
        defaults.setDouble("transpose", 2);
        defaults.setObjectWritingLater("keyboard_offset_1_of_2_Piano", 3);
    }
    EXPECT_EQ(Json::parse(*foundation::files::readFile(file)), (Json{{"transpose", 2.0},
                                                                     {"keyboard_offset_0_of_1_Piano", 7.5},
                                                                     {"keyboard_offset_1_of_2_Piano", 3.0}}));
}
