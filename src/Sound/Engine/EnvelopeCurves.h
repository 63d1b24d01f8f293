#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

namespace tessaly {

// Curvature of exponential envelope segments: e^-1.5 for attacks, e^-4.95 for
// decays and releases.
inline constexpr double attackCurveOffset = 0.22313016014842982;
inline constexpr double decayCurveOffset = 0.0070834089290521185;
// The restart fade lasts this many seconds, cut down to whole steps.
inline constexpr double restartFadeSeconds = 0.01;

// A segment length from a step count, truncated. A negative or NaN count is an
// empty segment, and a count beyond int32 is capped: a negative length would
// otherwise hold forever or run an exponential away from its end level.
inline int32_t wholeSteps(double steps) {
    if (!(steps > 0.0)) return 0;
    if (steps >= static_cast<double>(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(steps);
}

} // namespace tessaly
