#pragma once

namespace tessaly {

// Timing of the amplitude envelopes of all voices, in steps of updateRate.
struct AmpEnvelopeParameters {
    float updateRate = 44100.0f;
    float attackSteps = 0.0f;
    float holdSteps = 0.0f;
    float decaySteps = 0.0f;
    float releaseHoldSteps = 0.0f;
    float releaseSteps = 0.0f;
    float sustainFraction = 1.0f;

    // Moves to a new step rate, keeping every duration in seconds.
    void setUpdateRate(float rate) {
        const float ratio = rate / updateRate;
        updateRate = rate;
        attackSteps *= ratio;
        holdSteps *= ratio;
        decaySteps *= ratio;
        releaseHoldSteps *= ratio;
        releaseSteps *= ratio;
    }
};

} // namespace tessaly
