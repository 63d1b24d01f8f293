/*
 * Places a key's left edge at its whole octaves from note 0 times octaveWidth, plus its pitch
 * class's entry in keyPositionUnits as a share of octaveUnits.
 */
#include "widget/KeyPosition.h"

#include <cstddef>

namespace tessaly::widget {

double keyPosition(int note, double octaveWidth) {
    return octaveIndex(note) * octaveWidth +
           octaveWidth * keyPositionUnits[static_cast<std::size_t>(pitchClass(note))] / octaveUnits;
}

} // namespace tessaly::widget
