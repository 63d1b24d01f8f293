#pragma once

namespace tessaly {

// Pitch classes 1, 3, 6, 8 and 10 (C#, D#, F#, G#, A#) are the black keys.
bool isBlackPitchClass(int pitchClass);

// The lowest and highest MIDI note of an instrument, both inclusive; low is never above high.
struct InstrumentRange {
    int low = 0;
    int high = 127;

    // Notes of the range that are white keys. A note is black when it is not negative and its
    // pitch class is 1, 3, 6, 8 or 10; a negative note counts as white.
    int whiteKeyCount() const;

    bool operator==(const InstrumentRange&) const = default;
};

} // namespace tessaly
