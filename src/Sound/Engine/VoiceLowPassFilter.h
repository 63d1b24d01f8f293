#pragma once

namespace tessaly {

// A resonant two-pole low-pass filter with coefficients from a shared sine table.
class VoiceLowPassFilter {
public:
    // The run that processRun filters in its fast form.
    static constexpr int maxRun = 16;

    VoiceLowPassFilter();

    void init(double rate);
    void setSampleRate(double rate) { sampleRate = rate; }
    // Cutoff in Hz; resonance as a linear damping factor (lower is sharper).
    void setParameters(double cutoff, double resonance);
    float process(float input) {
        // The terms that do not wait for the previous output go first, and the
        // history keeps double precision: the recursion through y1 stays short.
        const double y = (a0 * input + a1 * x1 + a2 * x2 - b2 * y2) - b1 * y1;
        x2 = x1;
        x1 = input;
        y2 = y1;
        y1 = y;
        return static_cast<float>(y);
    }
    // The same as process on each of count (at most maxRun) samples, given
    // widened to double, up to double rounding. A whole run takes a form
    // whose recursion is half as long.
    void processRun(const double* input, float* output, int count);

    double a0 = 0.0, a1 = 0.0, a2 = 0.0, b1 = 0.0, b2 = 0.0;
    // The taps of processRun's two-chain form, derived from the coefficients
    // above whenever setParameters computes them.
    double tap1 = 0.0, tap2 = 0.0, tap3 = 0.0, tap4 = 0.0, twoBack = 0.0, fourBack = 0.0;
    double x1 = 0.0, x2 = 0.0, y1 = 0.0, y2 = 0.0;
    double sampleRate = 44100.0;
    double lastCutoff = -1.0;
    double lastResonance = -1.0;
};

} // namespace tessaly
