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
    // Inline: a voice without vibrato does only this every chunk.
    void advance() {
        normalisePhase();
        step();
    }

    double sampleRate = 44100.0;
    float phase = 0.0f;
    float phaseIncrement = 0.0f;
    WaveTable table;

private:
    void normalisePhase() {
        // Stepping keeps the phase in [0, 1); only a phase set from outside needs more.
        if (!(phase >= 0.0f && phase < 1.0f)) wrapPhase();
    }
    void wrapPhase();
    void step() {
        phase += phaseIncrement;
        if (phase >= 1.0f) phase -= 1.0f;
    }
};

} // namespace tessaly
