/*
 * Shared helpers for the sampler engine tests. They build mono sample buffers, a sine or a
 * constant, each with a descriptor pointing into its own vector. They render a core, any audio
 * node, or a DSP kernel block by block into a pair of stereo vectors. They also measure a signal's
 * frequency and peak, and make a plain sampler with a chosen release. Each sample struct must stay
 * alive and in place while its descriptor is used, because descriptor.data points at the struct's
 * data.
 */
#pragma once

#include "Sound/Engine/SampleDataDescriptor.h"
#include "Sound/Engine/TSCoreSampler.h"
#include "Sound/Engine/TSSampler.h"
#include "Sound/Engine/TSSamplerDSP.h"

#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

namespace tessaly::test {

// Equal temperament around A4: note 69 gives 440 Hz, and note 60 gives 440 * 2^(-9/12), about
// 261.63 Hz.
inline float noteFrequency(int note) {
    return 440.0f * std::exp2(static_cast<float>(note - 69) / 12.0f);
}

// One channel of a sine at the given frequency.
inline std::vector<float> sine(double frequency, double sampleRate, int frames, double amplitude = 0.5) {
    // Frame i holds amplitude * sin(2π f i / rate); for example, 441 Hz at 44100 Hz repeats every
    // 100 frames.
    std::vector<float> values(static_cast<size_t>(frames));
    for (int i = 0; i < frames; ++i) {
        values[static_cast<size_t>(i)] =
            static_cast<float>(amplitude * std::sin(2.0 * std::numbers::pi * frequency * i / sampleRate));
    }
    return values;
}

// A sample of a sine at the root note's frequency; the data must outlive the load.
struct SineSample {
    std::vector<float> data;
    SampleDataDescriptor descriptor;

    SineSample(int rootNote, double sampleRate, int frames, int minimumVelocity = -1,
               int maximumVelocity = -1, double amplitude = 0.5)
        : data(sine(noteFrequency(rootNote), sampleRate, frames, amplitude)) {
        descriptor.sampleDescriptor.noteNumber = rootNote;
        descriptor.sampleDescriptor.noteFrequency = noteFrequency(rootNote);
        // The sample covers the whole 0 to 127 note range, so every note maps to it.
        descriptor.sampleDescriptor.minimumNoteNumber = 0;
        descriptor.sampleDescriptor.maximumNoteNumber = 127;
        descriptor.sampleDescriptor.minimumVelocity = minimumVelocity;
        descriptor.sampleDescriptor.maximumVelocity = maximumVelocity;
        descriptor.sampleRate = static_cast<float>(sampleRate);
        descriptor.channelCount = 1;
        descriptor.sampleCount = frames;
        // The descriptor borrows the vector's storage; it owns nothing.
        descriptor.data = data.data();
    }
};

// A constant-valued mono sample, handy to read amplitudes straight off the output.
struct ConstantSample {
    std::vector<float> data;
    SampleDataDescriptor descriptor;

    // Every frame holds the same value, so an output level can be read off directly.
    ConstantSample(int rootNote, float value, int frames, double sampleRate = 44100.0)
        : data(static_cast<size_t>(frames), value) {
        descriptor.sampleDescriptor.noteNumber = rootNote;
        descriptor.sampleDescriptor.noteFrequency = noteFrequency(rootNote);
        descriptor.sampleDescriptor.maximumNoteNumber = 127;
        descriptor.sampleDescriptor.minimumVelocity = -1;
        descriptor.sampleDescriptor.maximumVelocity = -1;
        descriptor.sampleRate = static_cast<float>(sampleRate);
        descriptor.channelCount = 1;
        descriptor.sampleCount = frames;
        descriptor.data = data.data();
    }

    // Limits the sample to a velocity layer.
    ConstantSample& withVelocities(int minimum, int maximum) {
        descriptor.sampleDescriptor.minimumVelocity = minimum;
        descriptor.sampleDescriptor.maximumVelocity = maximum;
        return *this;
    }
};

struct Stereo {
    std::vector<float> left;
    std::vector<float> right;
};

// Renders a core chunk by chunk (16 frames).
inline Stereo renderCore(TSCoreSampler& core, int frames) {
    Stereo out{std::vector<float>(static_cast<size_t>(frames)),
               std::vector<float>(static_cast<size_t>(frames))};
    // Renders in 16-frame chunks with a shorter last one: 40 frames become 16, 16 and 8.
    for (int offset = 0; offset < frames; offset += 16) {
        const int count = std::min(16, frames - offset);
        core.render(2, static_cast<unsigned>(count), out.left.data() + offset, out.right.data() + offset);
    }
    return out;
}

// Renders through any node in blocks.
inline Stereo renderNode(audio::AudioNode& node, int frames, int block = 512) {
    Stereo out{std::vector<float>(static_cast<size_t>(frames)),
               std::vector<float>(static_cast<size_t>(frames))};
    // Each block writes through channel pointers offset into the output; the last block is shorter
    // when frames is not a multiple of block.
    for (int offset = 0; offset < frames; offset += block) {
        const int count = std::min(block, frames - offset);
        float* channels[2] = {out.left.data() + offset, out.right.data() + offset};
        node.render({channels, 2, count});
    }
    return out;
}

// Renders a kernel directly, as its audio unit would.
inline Stereo renderKernel(TSSamplerDSP& dsp, int frames, int64_t& sampleTime, int block = 512) {
    Stereo out{std::vector<float>(static_cast<size_t>(frames)),
               std::vector<float>(static_cast<size_t>(frames))};
    for (int offset = 0; offset < frames; offset += block) {
        const int count = std::min(block, frames - offset);
        float* channels[2] = {out.left.data() + offset, out.right.data() + offset};
        // The buffers are set again for each block because the channel pointers move with the
        // offset.
        dsp.setBuffers(channels, 2);
        dsp.processWithSampleTime(sampleTime, static_cast<uint32_t>(count));
        sampleTime += count;
    }
    return out;
}

// Frequency from the rising zero crossings of a stretch of signal.
inline double measuredFrequency(const std::vector<float>& signal, double sampleRate, size_t from, size_t to) {
    double first = -1.0;
    double last = -1.0;
    int crossings = 0;
    // Scanning starts no lower than 1 so that i - 1 is valid, and it stops at the signal's end.
    for (size_t i = std::max<size_t>(from, 1); i < to && i < signal.size(); ++i) {
        const float a = signal[i - 1];
        const float b = signal[i];
        if (a < 0.0f && b >= 0.0f) {
            // A linear estimate of where the signal crosses zero: a = -0.2 and b = 0.2 put the
            // crossing at i - 0.5.
            const double at = static_cast<double>(i - 1) + a / static_cast<double>(a - b);
            if (first < 0.0) first = at;
            last = at;
            ++crossings;
        }
    }
    if (crossings < 2) return 0.0;
    // The crossings span crossings - 1 periods. Three crossings 200 frames apart end to end at
    // 44100 Hz give 2 * 44100 / 200 = 441 Hz.
    return (crossings - 1) * sampleRate / (last - first);
}

// The largest absolute value in [from, to), clipped to the signal's length; an empty range gives
// 0.
inline double peak(const std::vector<float>& signal, size_t from = 0, size_t to = SIZE_MAX) {
    double result = 0.0;
    for (size_t i = from; i < to && i < signal.size(); ++i)
        result = std::max(result, std::fabs(double(signal[i])));
    return result;
}

// A node with the instant envelope and neutral settings of a plain sample player.
inline std::unique_ptr<TSSampler> makeSampler(double releaseDuration = 0.0) {
    // Only the release duration is set; every other setting keeps its default.
    return std::make_unique<TSSampler>(TSSamplerSettings{.releaseDuration = releaseDuration});
}

} // namespace tessaly::test
