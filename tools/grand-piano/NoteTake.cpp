/*
 * Measures, scales and trims rendered stereo notes: trim uses peak to turn its relative floor into
 * an absolute level, and commonGain reads every take's peak to choose one factor that applyGain
 * then multiplies into both channels.
 */
#include "NoteTake.h"

#include <algorithm>
#include <cmath>

namespace grand_piano {

float NoteTake::peak() const {
    float p = 0;
    for (std::size_t i = 0; i < frames(); ++i)
        p = std::max({p, std::fabs(left[i]), std::fabs(right[i])});
    return p;
}

void NoteTake::applyGain(float gain) {
    for (float& s : left)
        s *= gain;
    for (float& s : right)
        s *= gain;
}

void NoteTake::trim(double sampleRate, double floorDb, double fadeSeconds) {
    // A floorDb of -60 gives a factor of 10^-3, so a peak of 0.5 puts the floor at 0.0005; a frame
    // counts as loud when either channel is above it.
    const float floor = peak() * float(std::pow(10.0, floorDb / 20.0));
    const auto loud = [&](std::size_t i) {
        return std::fabs(left[i]) > floor || std::fabs(right[i]) > floor;
    };
    std::size_t first = 0;
    while (first < frames() && !loud(first))
        ++first;
    std::size_t end = frames();
    // If no frame is loud, first stops at frames(), both channels become empty and the fade below
    // does nothing.
    while (end > first && !loud(end - 1))
        --end;

    left = std::vector<float>(left.begin() + std::ptrdiff_t(first), left.begin() + std::ptrdiff_t(end));
    right = std::vector<float>(right.begin() + std::ptrdiff_t(first), right.begin() + std::ptrdiff_t(end));

    const std::size_t fade = std::min(frames(), std::size_t(fadeSeconds * sampleRate));
    for (std::size_t i = 0; i < fade; ++i) {
        const float g = float(i) / float(fade); // reaches 0 on the last frame
        left[frames() - 1 - i] *= g;
        right[frames() - 1 - i] *= g;
    }
}

float commonGain(const std::vector<NoteTake>& takes, float targetPeak) {
    float loudest = 0;
    for (const NoteTake& take : takes)
        loudest = std::max(loudest, take.peak());
    // An empty list or all-silent takes leave the gain at 1.
    return loudest > 0 ? targetPeak / loudest : 1.0f;
}

} // namespace grand_piano
