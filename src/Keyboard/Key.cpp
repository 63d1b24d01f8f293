#include "Keyboard/Key.h"

#include "Sound/Settings.h"

#include <array>

namespace tessaly {

namespace {

const std::array<const char*, 12> noteNames = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};

} // namespace

std::string Key::name() const {
    const int n = note + static_cast<int>(Settings::transpose());
    // The octave number truncates toward zero, so note -1 is "B-1" as the names have it.
    return std::string(noteNames[std::size_t(((n + 1200) % 12 + 12) % 12)]) + std::to_string(n / 12 - 1);
}

std::string Key::description() const {
    return "<Key: #" + std::to_string(note) + ", " + name() + ">";
}

} // namespace tessaly
