#include "tests/TestSupport/Engine/EngineTestSupport.h"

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
    return renderInBlocks(frames, 16, [&](float* left, float* right, int count) {
        core.render(2, static_cast<unsigned>(count), left, right);
    });
}

Stereo renderKernel(TSSamplerDSP& dsp, int frames, int64_t& sampleTime, int block) {
    return renderInBlocks(frames, block, [&](float* left, float* right, int count) {
        float* channels[2] = {left, right};
        dsp.setBuffers(channels, 2);
        dsp.processWithSampleTime(sampleTime, static_cast<uint32_t>(count));
        sampleTime += count;
    });
}

std::unique_ptr<TSSampler> makeSampler(double releaseDuration) {
    return std::make_unique<TSSampler>(TSSamplerSettings{.releaseDuration = releaseDuration});
}

} // namespace tessaly::test
