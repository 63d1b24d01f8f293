#include "tests/TestSupport/Engine/EngineTestSupport.h"

#include <algorithm>

namespace tessaly::test {

SampleDataDescriptor keyboardWideSample(const std::vector<float>& data, int channels, int rootNote,
                                        float rootFrequency, double sampleRate) {
    SampleDataDescriptor descriptor;
    descriptor.sampleDescriptor.noteNumber = rootNote;
    descriptor.sampleDescriptor.noteFrequency = rootFrequency;
    descriptor.sampleDescriptor.minimumNoteNumber = 0;
    descriptor.sampleDescriptor.maximumNoteNumber = 127;
    descriptor.sampleDescriptor.minimumVelocity = -1;
    descriptor.sampleDescriptor.maximumVelocity = -1;
    descriptor.sampleRate = static_cast<float>(sampleRate);
    descriptor.channelCount = channels;
    descriptor.sampleCount = static_cast<int32_t>(data.size() / static_cast<size_t>(channels));
    descriptor.data = data.data();
    return descriptor;
}

Stereo renderCore(TSCoreSampler& core, int frames) {
    Stereo out{std::vector<float>(static_cast<size_t>(frames)),
               std::vector<float>(static_cast<size_t>(frames))};
    for (int offset = 0; offset < frames; offset += 16) {
        const int count = std::min(16, frames - offset);
        core.render(2, static_cast<unsigned>(count), out.left.data() + offset, out.right.data() + offset);
    }
    return out;
}

Stereo renderKernel(TSSamplerDSP& dsp, int frames, int64_t& sampleTime, int block) {
    Stereo out{std::vector<float>(static_cast<size_t>(frames)),
               std::vector<float>(static_cast<size_t>(frames))};
    for (int offset = 0; offset < frames; offset += block) {
        const int count = std::min(block, frames - offset);
        float* channels[2] = {out.left.data() + offset, out.right.data() + offset};
        dsp.setBuffers(channels, 2);
        dsp.processWithSampleTime(sampleTime, static_cast<uint32_t>(count));
        sampleTime += count;
    }
    return out;
}

std::unique_ptr<TSSampler> makeSampler(double releaseDuration) {
    return std::make_unique<TSSampler>(TSSamplerSettings{.releaseDuration = releaseDuration});
}

} // namespace tessaly::test
