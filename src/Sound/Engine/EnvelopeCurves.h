#pragma once

namespace tessaly {

// Curvature of exponential envelope segments: e^-1.5 for attacks, e^-4.95 for
// decays and releases.
inline constexpr double attackCurveOffset = 0.22313016014842982;
inline constexpr double decayCurveOffset = 0.0070834089290521185;
// The restart fade lasts this many seconds, cut down to whole steps.
inline constexpr double restartFadeSeconds = 0.01;

} // namespace tessaly
