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
    normalisePhase();
    const float value = table.read(phase);
    step();
    return value;
}

void WaveTableOscillator::wrapPhase() {
    // floor, not repeated subtraction: a huge or non-finite phase must not loop.
    if (!std::isfinite(phase)) phase = 0.0f;
    phase -= std::floor(phase);
}

} // namespace tessaly
