/*
 * Checks InstrumentRange::whiteKeyCount over inclusive note ranges.
 */
#include <gtest/gtest.h>

#include "Sound/InstrumentRange/InstrumentRange.h"

using tessaly::InstrumentRange;

TEST(InstrumentRangeTest, WhiteKeyCount) {
    // Each tuple holds low, high and the expected count. 48 to 59 spans one octave from C, hence
    // seven, and a lone black key, 61, gives zero.
    const std::tuple<int, int, int> cases[] = {
        {0, 127, 75}, {21, 108, 52}, {61, 61, 0}, {60, 60, 1}, {-12, -1, 12}, {-2, 1, 3}, {48, 59, 7},
    };
    for (const auto& [low, high, white] : cases)
        EXPECT_EQ((InstrumentRange{low, high}.whiteKeyCount()), white) << low << "..." << high;
}
