#pragma once

#include "Sound/Engine/WaveTable.h"

#include <cstdint>

namespace tessaly {

// A low-frequency oscillator over a wave table, stepped once per chunk.
class WaveTableOscillator {
public:
    void init(int32_t tableSize, double rate, float frequency);
    void setFrequency(float frequency) { phaseIncrement = static_cast<float>(frequency / sampleRate); }
    // The value at the current phase; then the phase advances one step.
    float getSample();
    // Advances the phase one step as getSample() does, without reading the table.
    void advance();

    double sampleRate = 44100.0;
    float phase = 0.0f;
    float phaseIncrement = 0.0f;
    WaveTable table;

private:
    void normalisePhase();
    void step();
};

} // namespace tessaly
