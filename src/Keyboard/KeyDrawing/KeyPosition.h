#pragma once

#include <array>
#include <string>

namespace tessaly {

// An octave is 168 units wide: seven white keys of 24 units; a black key is 14 units wide and
// straddles the boundary of the two white keys beside it.
inline constexpr double octaveUnits = 168;
inline constexpr double whiteKeyUnits = 24;
inline constexpr double blackKeyUnits = 14;

// Left edge of each pitch class (C to B) within its octave, in units.
inline constexpr std::array<double, 12> keyPositionUnits = {0,  15, 24,  43,  48,  72,
                                                            85, 96, 113, 120, 141, 144};

// Pitch class 0-11 and octave of a note, rounding down, so that notes below 0 (from an odd
// descriptor range) land on real keys too.
int pitchClass(int note);
int octaveIndex(int note);
bool isBlackKey(int note);

// The name of a note as its key shows it: note 60 is "C4". The octave number truncates toward
// zero, so note -1 is "B-1".
std::string noteName(int note);

// x of the left edge of a note's key, from the left edge of the octave of note 0.
double keyPosition(int note, double whiteKeyWidth);
// The same for keys sized by the octave they make up rather than by the white key.
double keyPositionInOctave(int note, double octaveWidth);

} // namespace tessaly
