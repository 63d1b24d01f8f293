#include "widget/KeyPosition.h"

#include <cmath>
#include <cstddef>

namespace tessaly::widget {

// White keys stand on whole white-key widths of the octave, black keys between them.
bool isBlackKey(int note) {
    return std::fmod(keyPositionUnits[static_cast<std::size_t>(note % 12)], whiteKeyUnits) != 0;
}

double keyPosition(int note, double octaveWidth) {
    return (note / 12) * octaveWidth +
           octaveWidth * keyPositionUnits[static_cast<std::size_t>(note % 12)] / octaveUnits;
}

} // namespace tessaly::widget
