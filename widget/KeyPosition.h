#pragma once

#include "Keyboard/KeyDrawing/KeyPosition.h"

namespace tessaly::widget {

// x of the left edge of a note's key from the octave of note 0, for an octave octaveWidth wide:
// the widget sizes its keys by the octave it shows, the keyboard rows by the white key.
inline double keyPosition(int note, double octaveWidth) {
    return keyPositionInOctave(note, octaveWidth);
}

} // namespace tessaly::widget
