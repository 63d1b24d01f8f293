#pragma once

#include <optional>

namespace tessaly {

// The note a hardware key plays, by the key's HID usage: A W S E D F T G Y H U J K O L P ; ' ]
// play MIDI notes 48 to 66.
std::optional<int> noteForHardwareKey(int keyCode);

inline constexpr double hardwareKeyVelocity = 1.0;

} // namespace tessaly
