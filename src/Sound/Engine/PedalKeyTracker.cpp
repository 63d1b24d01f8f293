/*
 * Finds the lowest note whose key is held, which is also what tells whether any key is down.
 */
#include "Sound/Engine/PedalKeyTracker.h"

namespace tessaly {

bool PedalKeyTracker::isAnyKeyDown() const {
    return firstKeyDown() >= 0;
}

int PedalKeyTracker::firstKeyDown() const {
    for (int note = 0; note < 128; ++note) {
        if (keyDownFlags[static_cast<size_t>(note)]) return note;
    }
    return -1;
}

} // namespace tessaly
