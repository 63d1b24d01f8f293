#pragma once

#include <array>
#include <string>

namespace tessaly {

// The 128 General MIDI program names, program 1 at index 0.
const std::array<std::string, 128>& generalMIDIProgramNames();

} // namespace tessaly
