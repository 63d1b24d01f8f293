/*
 * Counts the white keys of an instrument's note range by walking each note from low to high; a
 * range with low above high gives zero.
 */
#include "Sound/InstrumentRange.h"

namespace tessaly {

namespace {
bool isBlack(int note) {
    // Negative notes count as white and never reach the pitch-class test.
    if (note < 0) return false;
    switch (note % 12) {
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
} // namespace

int InstrumentRange::whiteKeyCount() const {
    int count = 0;
    for (int note = low; note <= high; ++note)
        if (!isBlack(note)) ++count;
    return count;
}

} // namespace tessaly
