/*
 * Gives a note's pitch class and octave, both rounded down. The key's left edge is the octave
 * width (seven white keys) times the octave index, plus the pitch class's share of 168 units.
 */
#include "Keyboard/KeyPosition.h"

#include "Sound/InstrumentRange.h"

namespace tessaly {

int pitchClass(int note) {
    return ((note % 12) + 12) % 12;
}

int octaveIndex(int note) {
    return (note - pitchClass(note)) / 12;
}

bool isBlackKey(int note) {
    return isBlackPitchClass(pitchClass(note));
}

double keyPosition(int note, double whiteKeyWidth) {
    const double octave = 7 * whiteKeyWidth;
    return octave * octaveIndex(note) + octave * keyPositionUnits[std::size_t(pitchClass(note))] / octaveUnits;
}

} // namespace tessaly
