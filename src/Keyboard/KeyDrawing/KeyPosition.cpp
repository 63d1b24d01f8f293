/*
 * Splits notes into pitch class and octave by rounding down, and places keys within an octave of
 * 168 units scaled to the requested width.
 */
#include "Keyboard/KeyDrawing/KeyPosition.h"

#include "Sound/InstrumentRange/InstrumentRange.h"

namespace tessaly {

int pitchClass(int note) {
    // Adding 12 before the second modulo keeps negative notes in range: note −1 gives 11, and
    // octaveIndex then gives (−1 − 11) / 12 = −1.
    return ((note % 12) + 12) % 12;
}

int octaveIndex(int note) {
    return (note - pitchClass(note)) / 12;
}

std::string noteName(int note) {
    static constexpr std::array<const char*, 12> names = {"C",  "C#", "D",  "D#", "E",  "F",
                                                          "F#", "G",  "G#", "A",  "A#", "B"};
    return std::string(names[std::size_t(pitchClass(note))]) + std::to_string(note / 12 - 1);
}

bool isBlackKey(int note) {
    return isBlackPitchClass(pitchClass(note));
}

double keyPosition(int note, double whiteKeyWidth) {
    return keyPositionInOctave(note, 7 * whiteKeyWidth);
}

double keyPositionInOctave(int note, double octaveWidth) {
    // A white width of 24 makes the octave 168 wide, so units equal points: note 61 sits at 168 ×
    // 5 + 15 = 855.
    return octaveWidth * octaveIndex(note) +
           octaveWidth * keyPositionUnits[std::size_t(pitchClass(note))] / octaveUnits;
}

} // namespace tessaly
