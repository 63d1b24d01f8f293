#include "widget/KeyPosition.h"

#include <cstddef>

namespace tessaly::widget {

bool isBlackKey(int note) {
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

double keyPosition(int note, double octaveWidth) {
    return (note / 12) * octaveWidth + octaveWidth * keyPositionUnits[static_cast<std::size_t>(note % 12)] / octaveUnits;
}

} // namespace tessaly::widget
