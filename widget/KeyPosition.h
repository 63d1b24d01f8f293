#pragma once

#include <array>

namespace tessaly::widget {

// Left edge of each pitch class (C to B) within an octave of 168 units, seven white keys of 24.
inline constexpr double octaveUnits = 168;
inline constexpr double whiteKeyUnits = 24;
inline constexpr std::array<double, 12> keyPositionUnits = {0,  15, 24,  43,  48,  72,
                                                            85, 96, 113, 120, 141, 144};

// Pitch classes 1, 3, 6, 8 and 10 are black keys.
bool isBlackKey(int note);

// x of the left edge of a note's key from the octave of note 0, for an octave octaveWidth wide.
double keyPosition(int note, double octaveWidth);

} // namespace tessaly::widget
