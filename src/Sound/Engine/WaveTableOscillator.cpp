#include "Sound/Engine/WaveTableOscillator.h"

#include <cmath>

namespace tessaly {

void WaveTableOscillator::init(int32_t tableSize, double rate, float frequency) {
    table.resize(tableSize);
    sampleRate = rate;
    phase = 0.0f;
    setFrequency(frequency);
}

float WaveTableOscillator::getSample() {
    // floor, not repeated subtraction: a huge or non-finite phase must not loop.
    if (!std::isfinite(phase)) phase = 0.0f;
    phase -= std::floor(phase);
    const float value = table.read(phase);
    phase += phaseIncrement;
    if (phase >= 1.0f) phase -= 1.0f;
    return value;
}

} // namespace tessaly
