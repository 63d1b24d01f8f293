#pragma once

// Samples, renders and a plain node for the tests of the sample-playback engine.

#include "Sound/Engine/SampleDataDescriptor.h"
#include "Sound/Engine/TSCoreSampler.h"
#include "Sound/Engine/TSSampler.h"
#include "Sound/Engine/TSSamplerDSP.h"
#include "tests/TestSupport/OfflineRender.h"
#include "tests/TestSupport/TestSignals.h"

#include <cmath>
#include <cstdint>
#include <memory>
#include <numbers>
#include <vector>

namespace tessaly::test {

// Planar float data (channels one after another) as a sample rooted at rootNote, sounding
// rootFrequency there, that every note and velocity play; the data must outlive the load.
SampleDataDescriptor keyboardWideSample(const std::vector<float>& data, int channels, int rootNote,
                                        float rootFrequency, double sampleRate);

// A sample of a sine at the root note's frequency; the data must outlive the load.
struct SineSample {
    std::vector<float> data;
    SampleDataDescriptor descriptor;

    SineSample(int rootNote, double sampleRate, int frames, int minimumVelocity = -1,
               int maximumVelocity = -1, double amplitude = 0.5)
        : data(sine(noteFrequency(rootNote), sampleRate, frames, amplitude)),
          descriptor(keyboardWideSample(data, 1, rootNote, noteFrequency(rootNote), sampleRate)) {
        descriptor.sampleDescriptor.minimumVelocity = minimumVelocity;
        descriptor.sampleDescriptor.maximumVelocity = maximumVelocity;
    }
};

// A constant-valued mono sample, handy to read amplitudes straight off the output.
struct ConstantSample {
    std::vector<float> data;
    SampleDataDescriptor descriptor;

    ConstantSample(int rootNote, float value, int frames, double sampleRate = 44100.0)
        : data(static_cast<size_t>(frames), value),
          descriptor(keyboardWideSample(data, 1, rootNote, noteFrequency(rootNote), sampleRate)) {}

    // Limits the sample to a velocity layer.
    ConstantSample& withVelocities(int minimum, int maximum) {
        descriptor.sampleDescriptor.minimumVelocity = minimum;
        descriptor.sampleDescriptor.maximumVelocity = maximum;
        return *this;
    }
};

// Renders a core chunk by chunk (16 frames).
Stereo renderCore(TSCoreSampler& core, int frames);

// Renders a kernel directly, as its audio unit would.
Stereo renderKernel(TSSamplerDSP& dsp, int frames, int64_t& sampleTime, int block = 512);

// Interleaved stereo output compared bit for bit: a hash of its bits, recorded to pin a
// render, and the first frame whose bits differ between two (-1 when none does).
uint64_t bitFingerprint(const std::vector<float>& interleaved);
long firstDifferingFrame(const std::vector<float>& a, const std::vector<float>& b);

// A node with the instant envelope and neutral settings of a plain sample player.
std::unique_ptr<TSSampler> makeSampler(double releaseDuration = 0.0);

} // namespace tessaly::test
