#pragma once

// Measures a rendered tone: its fundamental from rising zero crossings, and its level.

#include <cmath>
#include <span>

namespace pitch_measure {

// Frequency in Hz of a roughly periodic signal, or 0 when it has fewer than two rising
// zero crossings. Crossing times are interpolated between frames.
inline double frequency(std::span<const float> samples, double sampleRate) {
    double first = -1, last = -1;
    int crossings = 0;
    for (std::size_t i = 1; i < samples.size(); ++i) {
        if (samples[i - 1] < 0 && samples[i] >= 0) {
            const double t = double(i - 1) + samples[i - 1] / (samples[i - 1] - samples[i]);
            if (first < 0) first = t;
            last = t;
            ++crossings;
        }
    }
    return crossings < 2 ? 0.0 : (crossings - 1) * sampleRate / (last - first);
}

inline double rms(std::span<const float> samples) {
    double sum = 0;
    for (float s : samples)
        sum += double(s) * s;
    return samples.empty() ? 0.0 : std::sqrt(sum / double(samples.size()));
}

inline double cents(double frequency, double reference) {
    return 1200.0 * std::log2(frequency / reference);
}

} // namespace pitch_measure
