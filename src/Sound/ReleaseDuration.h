#pragma once

#include <optional>

namespace tessaly {

// How long a released note of a sample instrument takes to fade out.
enum class ReleaseDuration { short_ = 0, normal = 1, long_ = 2, longer = 3, infinite = 4 };

inline std::optional<ReleaseDuration> releaseDurationFromRaw(long long raw) {
    if (raw < 0 || raw > 4) return std::nullopt;
    return static_cast<ReleaseDuration>(raw);
}

// The release time in seconds handed to the sample engine.
inline double releaseSeconds(ReleaseDuration duration) {
    switch (duration) {
    case ReleaseDuration::short_:
        return 0.2;
    case ReleaseDuration::normal:
        return 0.5;
    case ReleaseDuration::long_:
        return 1.0;
    case ReleaseDuration::longer:
        return 2.5;
    case ReleaseDuration::infinite:
        return 1000.0;
    }
    return 0.5;
}

} // namespace tessaly
