#include "Recording/Takes/FormatDuration.h"

#include <cmath>
#include <cstdio>

namespace tessaly {

namespace {
// Whole seconds beyond this are held to it: far past any take, and exact in a double.
constexpr double largestSeconds = 9.0e15;
} // namespace

std::string formatDuration(double seconds) {
    if (!std::isfinite(seconds)) return "0:00";
    const auto s =
        static_cast<long long>(std::round(std::fmax(-largestSeconds, std::fmin(seconds, largestSeconds))));
    char text[64];
    if (s >= 3600 || s <= -3600)
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", s / 3600, (s / 60) % 60, s % 60);
    else
        std::snprintf(text, sizeof text, "%lld:%02lld", s / 60, s % 60);
    return text;
}

} // namespace tessaly
