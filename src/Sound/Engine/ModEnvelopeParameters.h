#pragma once

namespace tessaly {

// Timing of the filter or pitch envelopes of all voices, in steps of updateRate.
struct ModEnvelopeParameters {
    float updateRate = 44100.0f;
    float attackSteps = 0.0f;
    float decaySteps = 0.0f;
    float releaseSteps = 0.0f;
    float sustainFraction = 1.0f;

    // Moves to a new step rate, keeping every duration in seconds.
    void setUpdateRate(float rate) {
        const float ratio = rate / updateRate;
        updateRate = rate;
        attackSteps *= ratio;
        decaySteps *= ratio;
        releaseSteps *= ratio;
    }
};

} // namespace tessaly
