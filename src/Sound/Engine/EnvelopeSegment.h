#pragma once

#include <cstdint>

namespace tessaly {

// One entry of an envelope's segment table. A curveOffset of 0 or less is a
// straight line; above 0 the segment approaches its end exponentially, aiming
// curveOffset beyond it. A length of -1 never ends; 0 is skipped on entry.
struct EnvelopeSegment {
    double initialLevel = 0.0;
    double finalLevel = 0.0;
    double curveOffset = 0.0;
    int32_t length = 0;
};

} // namespace tessaly
