#include "widget/Key.h"

#include <array>
#include <cstddef>

namespace tessaly::widget {

namespace {
constexpr std::array<const char*, 12> noteNames = {"C",  "C#", "D",  "D#", "E",  "F",
                                                   "F#", "G",  "G#", "A",  "A#", "B"};
}

std::string Key::name() const {
    return std::string(noteNames[static_cast<std::size_t>((note + 1200) % 12)]) +
           std::to_string(note / 12 - 1);
}

std::string Key::description() const {
    return "<Key: #" + std::to_string(note) + ", " + name() + ">";
}

} // namespace tessaly::widget
