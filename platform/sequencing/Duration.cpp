/*
 * Converts beats to seconds, cut to whole sample frames toward zero.
 */
#include "sequencing/Duration.h"

#include <cmath>

namespace sequencing {

double Duration::seconds() const {
    return std::trunc(beats / tempo * 60.0 * sampleRate) / sampleRate;
}

} // namespace sequencing
