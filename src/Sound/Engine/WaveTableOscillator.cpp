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

void WaveTableOscillator::advance() {
    normalisePhase();
    step();
}

void WaveTableOscillator::normalisePhase() {
    // Stepping keeps the phase in [0, 1); only a phase set from outside needs more.
    if (phase >= 0.0f && phase < 1.0f) return;
    // floor, not repeated subtraction: a huge or non-finite phase must not loop.
    if (!std::isfinite(phase)) phase = 0.0f;
    phase -= std::floor(phase);
}

void WaveTableOscillator::step() {
    phase += phaseIncrement;
    if (phase >= 1.0f) phase -= 1.0f;
}

} // namespace tessaly
