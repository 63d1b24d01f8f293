#pragma once

#include <algorithm>
#include <cmath>

namespace tessaly {

// A resonant two-pole low-pass filter: the bilinear transform of 1 / (s^2 + k s + 1) with its
// cutoff prewarped, DC gain 1 and gain 1 / k at the cutoff (k the resonance, a damping
// factor), from a shared sine table.
//
// It runs as a state-variable filter with trapezoidal integrators. Its state is the two
// integrators' charge, and each sample's update is a contraction of that state for any
// cutoff and any damping of 0 or more: coefficients that jump from chunk to chunk (a cutoff
// swept by a fast vibrato) change how the stored energy leaves, never add to it. A
// direct-form recursion with the same response stores past outputs instead, which a jump
// reinterprets under the new coefficients, and can pump up without bound.
class VoiceLowPassFilter {
public:
    // The longest run filterSideBySide takes.
    static constexpr int maxRun = 16;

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
        // Written so that NaN takes the lower bound: NaN coefficients would stay in the state for good.
        lastCutoff = cutoff >= 12.0 ? cutoff : 12.0;
        lastResonance = resonance >= 0.10000000149011612 ? std::min(resonance, 10.0) : 0.10000000149011612;
        return true;
    }
    // Takes another filter's coefficients and settings; the state stays.
    void copyCoefficients(const VoiceLowPassFilter& other) {
        feedback = other.feedback;
        drive = other.drive;
        inputDrive = other.inputDrive;
        retention = other.retention;
        sampleRate = other.sampleRate;
        twoOverSampleRate = other.twoOverSampleRate;
        lastCutoff = other.lastCutoff;
        lastResonance = other.lastResonance;
    }
    float process(float input) {
        // The band-pass state turns with the cutoff and loses to the damping; the low-pass
        // state keeps its share and gathers the band-pass one and the input. The output is
        // the low-pass integrator's, halfway between its state before and after the sample.
        // (Written so that the low-pass state waits on itself through one product and one
        // sum: a voice filtered on its own waits on that every sample.)
        const double gathered = drive * bandPass + inputDrive * input;
        bandPass = feedback * bandPass + drive * (input - lowPass);
        const double next = retention * lowPass + gathered;
        const double output = 0.5 * (lowPass + next);
        lowPass = next;
        return static_cast<float>(output);
    }
    void clearState() { bandPass = lowPass = 0.0; }
    void takeState(const VoiceLowPassFilter& other) {
        bandPass = other.bandPass;
        lowPass = other.lowPass;
    }

    // With g = tan(pi cutoff / rate) and k the damping, a = 1 / (1 + g (g + k)):
    // feedback = 2a - 1, drive = 2ga, inputDrive = 2g^2 a, retention = 1 - inputDrive.
    double feedback = 1.0, drive = 0.0, inputDrive = 0.0, retention = 1.0;
    // The state of the band-pass and the low-pass integrator.
    double bandPass = 0.0, lowPass = 0.0;
    double sampleRate = 44100.0;
    // 2 / sampleRate: a moving cutoff's coefficients then need one division, not two.
    double twoOverSampleRate = 2.0 / 44100.0;
    double lastCutoff = -1.0;
    double lastResonance = -1.0;
};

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

// A voice's chunk through its left and right filters, which run side by side: the values
// in and out are interleaved frame by frame (left, right), at most maxRun frames.
struct StereoFilterRun {
    VoiceLowPassFilter* left;
    VoiceLowPassFilter* right;
    const float* input;
    float* output;
    int count;
};

// Filters every run, several at a time: each filter's recursion waits on its own previous
// state, and runs side by side fill that wait with the other runs' work. Each filter gives
// exactly what process gives sample by sample.
void filterSideBySide(const StereoFilterRun* runs, int runCount);

} // namespace tessaly
