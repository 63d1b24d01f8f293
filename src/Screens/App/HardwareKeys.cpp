#include "Screens/App/HardwareKeys.h"

#include <array>
#include <utility>

namespace tessaly {

namespace {

// HID usage → note.
constexpr std::array<std::pair<int, int>, 19> hardwareKeyTable = {{
    {4, 48},  // A
    {26, 49}, // W
    {22, 50}, // S
    {8, 51},  // E
    {7, 52},  // D
    {9, 53},  // F
    {23, 54}, // T
    {10, 55}, // G
    {28, 56}, // Y
    {11, 57}, // H
    {24, 58}, // U
    {13, 59}, // J
    {14, 60}, // K
    {18, 61}, // O
    {15, 62}, // L
    {19, 63}, // P
    {51, 64}, // ;
    {52, 65}, // '
    {48, 66}, // ]
}};

} // namespace

std::optional<int> noteForHardwareKey(int keyCode) {
    for (auto [key, note] : hardwareKeyTable)
        if (key == keyCode) return note;
    return std::nullopt;
}

} // namespace tessaly
