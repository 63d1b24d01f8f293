#include "Keyboard/KeyPosition.h"

namespace tessaly {

int pitchClass(int note) {
    return ((note % 12) + 12) % 12;
}

int octaveIndex(int note) {
    return (note - pitchClass(note)) / 12;
}

bool isBlackKey(int note) {
    switch (pitchClass(note)) {
    case 1:
    case 3:
    case 6:
    case 8:
    case 10:
        return true;
    default:
        return false;
    }
}

double keyPosition(int note, double whiteKeyWidth) {
    const double octave = 7 * whiteKeyWidth;
    return octave * octaveIndex(note) + octave * keyPositionUnits[std::size_t(pitchClass(note))] / octaveUnits;
}

} // namespace tessaly
