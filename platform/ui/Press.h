#pragma once

#include <string>

namespace ui {

enum class PressPhase { began, ended, cancelled };

// One hardware key going down or up. `keyCode` is the key's USB HID usage (keyboard page),
// the same numbering as SDL scancodes: a = 4 ... z = 29, 1 = 30 ... 0 = 39.
// The usages of the keys the system's own controls answer.
inline constexpr int returnKeyCode = 40;
inline constexpr int escapeKeyCode = 41;
inline constexpr int backspaceKeyCode = 42;
inline constexpr int keypadEnterKeyCode = 88;

struct Press {
    PressPhase phase = PressPhase::began;
    int keyCode = 0;
    std::string characters;
    double timestamp = 0;
};

} // namespace ui
