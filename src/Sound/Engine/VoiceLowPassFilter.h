#pragma once

#include <algorithm>
#include <cmath>
#include <cstring>

namespace tessaly {

// A resonant two-pole low-pass filter with coefficients from a shared sine table.
class VoiceLowPassFilter {
public:
    // The run that processRun filters in its fast form.
    static constexpr int maxRun = 16;
    // Largest output a run may reach. Each set of coefficients is stable, but
    // cutoffs that jump from chunk to chunk can pump the recursion's history up
    // without end; steady-state output never comes near this (20 dB of
    // resonance on a full-scale sine gives 10).
    static constexpr double historyLimit = 32.0;

    VoiceLowPassFilter();

    void init(double rate);
    void setSampleRate(double rate) {
        sampleRate = rate;
        twoOverSampleRate = 2.0 / rate;
    }
    // Cutoff in Hz; resonance as a linear damping factor (lower is sharper).
    // Returns whether the coefficients were computed (the settings changed).
    bool setParameters(double cutoff, double resonance);
    // The first step of setParameters: takes the settings, clamped, when they
    // changed; returns whether they did (the coefficients are then due).
    bool takeSettings(double cutoff, double resonance) {
        if (cutoff == lastCutoff && resonance == lastResonance) return false;
        // Written so that NaN takes the lower bound: NaN coefficients would stay in the history for good.
        lastCutoff = cutoff >= 12.0 ? cutoff : 12.0;
        lastResonance = resonance >= 0.10000000149011612 ? std::min(resonance, 10.0) : 0.10000000149011612;
        return true;
    }
    // Takes another filter's coefficients and settings; the history stays.
    void copyCoefficients(const VoiceLowPassFilter& other);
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
    // widened to double, up to double rounding: one filter on its own (the
    // voices' filters run side by side, below). A whole run takes a form
    // whose recursion is half as long. A run whose output leaves
    // historyLimit (or is no number) is filtered again from a cleared
    // history, so the output stays bounded and no runaway history reaches
    // later runs or notes.
    void processRun(const double* input, float* output, int count);
    // The mend of a run that left historyLimit: filtered again from a cleared
    // history, which is cleared once more if even that run leaves the bound.
    void refilterFromClearedHistory(const double* input, float* output, int count);
    void clearHistory() { x1 = x2 = y1 = y2 = 0.0; }
    void takeHistory(const VoiceLowPassFilter& other) {
        x1 = other.x1;
        x2 = other.x2;
        y1 = other.y1;
        y2 = other.y2;
    }

    double a0 = 0.0, a1 = 0.0, a2 = 0.0, b1 = 0.0, b2 = 0.0;
    // The taps of processRun's two-chain form, derived from the coefficients
    // above whenever setParameters computes them.
    double tap1 = 0.0, tap2 = 0.0, tap3 = 0.0, tap4 = 0.0, twoBack = 0.0, fourBack = 0.0;
    double x1 = 0.0, x2 = 0.0, y1 = 0.0, y2 = 0.0;
    double sampleRate = 44100.0;
    // 2 / sampleRate: a moving cutoff's coefficients then need one division, not two.
    double twoOverSampleRate = 2.0 / 44100.0;
    double lastCutoff = -1.0;
    double lastResonance = -1.0;

private:
    // Filters one run; returns the largest output magnitude it reached (a NaN
    // is caught by the history check that follows).
    double filterRun(const double* input, float* output, int count);
};

inline void VoiceLowPassFilter::copyCoefficients(const VoiceLowPassFilter& other) {
    a0 = other.a0;
    a1 = other.a1;
    a2 = other.a2;
    b1 = other.b1;
    b2 = other.b2;
    tap1 = other.tap1;
    tap2 = other.tap2;
    tap3 = other.tap3;
    tap4 = other.tap4;
    twoBack = other.twoBack;
    fourBack = other.fourBack;
    sampleRate = other.sampleRate;
    twoOverSampleRate = other.twoOverSampleRate;
    lastCutoff = other.lastCutoff;
    lastResonance = other.lastResonance;
}

inline void VoiceLowPassFilter::processRun(const double* input, float* output, int count) {
    const double reached = filterRun(input, output, count);
    if (reached <= historyLimit && std::fabs(y1) <= historyLimit) return;
    refilterFromClearedHistory(input, output, count);
}

inline void VoiceLowPassFilter::refilterFromClearedHistory(const double* input, float* output, int count) {
    clearHistory();
    filterRun(input, output, count);
    // Input that is itself out of all bounds must not stay in the history either.
    if (!(std::fabs(y1) <= historyLimit && std::fabs(y2) <= historyLimit)) clearHistory();
}

inline double VoiceLowPassFilter::filterRun(const double* input, float* output, int count) {
    if (count != maxRun) {
        double reached = 0.0;
        for (int k = 0; k < count; ++k) {
            output[k] = process(static_cast<float>(input[k]));
            reached = std::max(reached, std::fabs(y1));
        }
        return reached;
    }
    // The first two outputs come from the recursion itself. Each later one is
    // taken from the outputs two and four samples back: the recursion times
    // its mirror in z, whose added poles -p are cancelled by added zeros.
    // Even and odd samples then form two chains that run side by side in one
    // pair of doubles, with one multiply and one subtraction per link.
    using Pair = double __attribute__((vector_size(16)));
    using FloatPair = float __attribute__((vector_size(8)));
    const double y0 = (a0 * input[0] + a1 * x1 + a2 * x2 - b2 * y2) - b1 * y1;
    const double y1st = (a0 * input[1] + a1 * input[0] + a2 * x1 - b2 * y1) - b1 * y0;
    output[0] = static_cast<float>(y0);
    output[1] = static_cast<float>(y1st);
    // Feed-forward taps of the combined form.
    const Pair h0 = Pair{a0, a0};
    const Pair h1 = Pair{tap1, tap1}, h2 = Pair{tap2, tap2}, h3 = Pair{tap3, tap3}, h4 = Pair{tap4, tap4};
    const Pair c2 = Pair{twoBack, twoBack}, c4 = Pair{fourBack, fourBack};
    // Pair k holds samples 2k and 2k + 1; the shifted pairs start one sample earlier.
    Pair inputsBack2 = Pair{x2, x1};
    Pair inputsBack1 = Pair{input[0], input[1]};
    Pair shiftedBack1 = Pair{x1, input[0]};
    Pair outputsBack2 = Pair{y2, y1};
    Pair outputsBack1 = Pair{y0, y1st};
    Pair peak = Pair{std::fabs(y0), std::fabs(y1st)};
    for (int k = 2; k < maxRun; k += 2) {
        const Pair inputs = Pair{input[k], input[k + 1]};
        const Pair shifted = __builtin_shufflevector(inputsBack1, inputs, 1, 2);
        const Pair drive =
            h0 * inputs + h1 * shifted + h2 * inputsBack1 + h3 * shiftedBack1 + h4 * inputsBack2;
        const Pair outputs = (drive - c4 * outputsBack2) - c2 * outputsBack1;
        const Pair magnitude = outputs < 0.0 ? -outputs : outputs;
        peak = magnitude > peak ? magnitude : peak;
        const FloatPair rounded = __builtin_convertvector(outputs, FloatPair);
        std::memcpy(output + k, &rounded, sizeof rounded);
        inputsBack2 = inputsBack1;
        inputsBack1 = inputs;
        shiftedBack1 = shifted;
        outputsBack2 = outputsBack1;
        outputsBack1 = outputs;
    }
    x2 = inputsBack1[0];
    x1 = inputsBack1[1];
    y2 = outputsBack1[0];
    y1 = outputsBack1[1];
    return std::max(peak[0], peak[1]);
}

// A filter's settings for a chunk; computed tells whether its coefficients changed.
struct FilterSettings {
    VoiceLowPassFilter* filter;
    double cutoff;
    double resonance;
    bool computed;
};

// setParameters for each filter, the coefficients of two filters computed
// side by side: a moving cutoff needs them for every voice and chunk.
void setParametersSideBySide(FilterSettings* settings, int count);

// One filter's share of a run filtered side by side with other filters: its
// input (at most maxRun samples) and where its output goes.
struct FilterLane {
    VoiceLowPassFilter* filter;
    const float* input;
    float* output;
    int count;
};

// Filters every lane as processRun would (the same mend included), several
// lanes at a time: each lane's recursion waits on its own previous output,
// and lanes side by side fill that wait with the other lanes' work. Each
// lane gives exactly what process gives sample by sample, unless mended.
void filterSideBySide(const FilterLane* lanes, int laneCount);

} // namespace tessaly
