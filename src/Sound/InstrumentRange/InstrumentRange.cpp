/*
 * Sorts notes into black and white keys and counts the white keys of a range by walking each note
 * from low to high.
 */
#include "Sound/InstrumentRange/InstrumentRange.h"

namespace tessaly {

bool isBlackPitchClass(int pitchClass) {
    switch (pitchClass) {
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

namespace {
bool isBlack(int note) {
    // The sign test comes first because a negative note's remainder is negative in C++, for
    // example -11 % 12 is -11.
    return note >= 0 && isBlackPitchClass(note % 12);
}
} // namespace

// For the default range 0 to 127 this gives 75: 70 in ten full octaves, plus C D E F G among 120
// to 127.
int InstrumentRange::whiteKeyCount() const {
    int count = 0;
    for (int note = low; note <= high; ++note)
        if (!isBlack(note)) ++count;
    return count;
}

} // namespace tessaly
