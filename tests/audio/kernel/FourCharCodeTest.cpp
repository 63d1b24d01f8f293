/*
 * Checks that fourCharCode packs four characters with the first one in the highest byte, so "aumu"
 * gives 0x61756D75.
 */
#include "audio/FourCharCode.h"

#include <gtest/gtest.h>

namespace audio {
namespace {

TEST(FourCharCodeTest, FirstCharacterInTheHighestByte) {
    EXPECT_EQ(fourCharCode("aumu"), 0x61756D75u);
    EXPECT_EQ(fourCharCode("TSss"), 0x54537373u);
    EXPECT_EQ(fourCharCode("Snrl"), 0x536E726Cu);
}

} // namespace
} // namespace audio
