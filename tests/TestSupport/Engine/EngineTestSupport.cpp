/*
 * Helpers for engine tests that compare rendered audio bit for bit, describe one sample that
 * covers the whole keyboard, and render a core or a DSP kernel into stereo buffers a block at a
 * time.
 */
#include "tests/TestSupport/Engine/EngineTestSupport.h"

#include <algorithm>
#include <bit>

namespace tessaly::test {

// Mixes each sample's exact bit pattern into a 64-bit hash by XOR and then multiply. Identical
// renders give identical values, and a bit change, even 0.0 against -0.0, will almost always
// change the hash.
uint64_t bitFingerprint(const std::vector<float>& interleaved) {
    uint64_t hash = 14695981039346656037ull;
    for (const float value : interleaved) {
        hash ^= std::bit_cast<uint32_t>(value);
        hash *= 1099511628211ull;
    }
    return hash;
}

// Returns the frame of the first sample whose bits differ, counting two interleaved samples per
// frame, and -1 when the buffers are identical. For buffers of different sizes it reports the
// frame where the shorter one ends.
long firstDifferingFrame(const std::vector<float>& a, const std::vector<float>& b) {
    if (a.size() != b.size()) return static_cast<long>(std::min(a.size(), b.size()) / 2);
    for (size_t i = 0; i < a.size(); ++i) {
        if (std::bit_cast<uint32_t>(a[i]) != std::bit_cast<uint32_t>(b[i])) return static_cast<long>(i / 2);
    }
    return -1;
}

SampleDataDescriptor keyboardWideSample(const std::vector<float>& data, int channels, int rootNote,
                                        float rootFrequency, double sampleRate) {
    SampleDataDescriptor descriptor;
    descriptor.sampleDescriptor.noteNumber = rootNote;
    descriptor.sampleDescriptor.noteFrequency = rootFrequency;
    descriptor.sampleDescriptor.minimumNoteNumber = 0;
    // Spans MIDI notes 0 to 127, so every note falls within this one sample's range.
    descriptor.sampleDescriptor.maximumNoteNumber = 127;
    descriptor.sampleDescriptor.minimumVelocity = -1;
    descriptor.sampleDescriptor.maximumVelocity = -1;
    descriptor.sampleRate = static_cast<float>(sampleRate);
    descriptor.channelCount = channels;
    descriptor.sampleCount = static_cast<int32_t>(data.size() / static_cast<size_t>(channels));
    // The descriptor points into data without copying it, so data must outlive every use of the
    // descriptor. sampleCount counts frames, the size divided by a channel count that must be
    // positive.
    descriptor.data = data.data();
    return descriptor;
}

Stereo renderCore(TSCoreSampler& core, int frames) {
    // Renders in blocks of 16 frames and always asks the core for two channels.
    return renderInBlocks(frames, 16, [&](float* left, float* right, int count) {
        core.render(2, static_cast<unsigned>(count), left, right);
    });
}

Stereo renderKernel(TSSamplerDSP& dsp, int frames, int64_t& sampleTime, int block) {
    return renderInBlocks(frames, block, [&](float* left, float* right, int count) {
        float* channels[2] = {left, right};
        // The buffers are set again for each block, and sampleTime advances by each block's
        // length, so consecutive calls continue one timeline.
        dsp.setBuffers(channels, 2);
        dsp.processWithSampleTime(sampleTime, static_cast<uint32_t>(count));
        sampleTime += count;
    });
}

std::unique_ptr<TSSampler> makeSampler(double releaseDuration) {
    // Only releaseDuration is given; every other setting keeps its default member value.
    return std::make_unique<TSSampler>(TSSamplerSettings{.releaseDuration = releaseDuration});
}

} // namespace tessaly::test
