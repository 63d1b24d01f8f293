/*
 * Stores one waveform cycle as floats and reads it at any fractional phase by linear
 * interpolation, with the last sample blending into the first.
 */
#include "Sound/Engine/WaveTable.h"

#include <cmath>
#include <numbers>

namespace tessaly {

void WaveTable::resize(int32_t newSize) {
    if (newSize == size) return;
    size = newSize;
    values.assign(static_cast<size_t>(newSize > 0 ? newSize : 0), 0.0f);
}

void WaveTable::fillSine(float amplitude) {
    if (size <= 0) resize(256);
    for (int32_t i = 0; i < size; ++i) {
        values[static_cast<size_t>(i)] =
            static_cast<float>(amplitude * std::sin(2.0 * std::numbers::pi * i / static_cast<double>(size)));
    }
}

float WaveTable::read(double phase) const {
    if (size <= 0) return 0.0f;
    phase -= std::floor(phase);
    const double position = phase * size;
    int32_t i = static_cast<int32_t>(position);
    // Guards against a position that rounds up to exactly size, for example from a tiny negative
    // phase that wraps to 1.0.
    if (i >= size) i = size - 1;
    const double frac = position - i;
    // With size 4 and phase 0.9, position 3.6 gives i 3, frac 0.6 and next 0, so the result is 0.4
    // of the last sample plus 0.6 of the first.
    const int32_t next = i + 1 == size ? 0 : i + 1;
    return static_cast<float>((1.0 - frac) * values[static_cast<size_t>(i)] +
                              frac * values[static_cast<size_t>(next)]);
}

} // namespace tessaly
