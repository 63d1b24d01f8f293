#include "Screens/App/HardwareKeys.h"

#include <gtest/gtest.h>

namespace tessaly {
namespace {

TEST(HardwareKeysTest, NineteenKeysPlayNotes48To66InOrder) {
    // HID usages of A W S E D F T G Y H U J K O L P ; ' ]
    const int keys[] = {4, 26, 22, 8, 7, 9, 23, 10, 28, 11, 24, 13, 14, 18, 15, 19, 51, 52, 48};
    int note = 48;
    for (int key : keys)
        EXPECT_EQ(noteForHardwareKey(key), note++) << "key " << key;
    int mapped = 0;
    for (int key = 0; key < 256; ++key)
        mapped += noteForHardwareKey(key).has_value();
    EXPECT_EQ(mapped, 19);
    EXPECT_EQ(noteForHardwareKey(29), std::nullopt); // Z
}

} // namespace
} // namespace tessaly
