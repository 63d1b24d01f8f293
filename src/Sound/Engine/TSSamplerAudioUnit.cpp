/*
 * Implements the sampler's audio unit. The base initialization runs first; then a parameter tree
 * is built with one parameter per table row, and each parameter is set to its row's initial value.
 * Every other method hands its call to the matching kernel function on samplerDSP().
 */
#include "Sound/Engine/TSSamplerAudioUnit.h"

#include <vector>

namespace tessaly {

// Both arguments are unused; the kernel receives its rate and channel count in its own init.
audio::DSPKernel* TSSamplerAudioUnit::initDSP(double sampleRate, int channelCount) {
    return dspCreate(sampleRate, channelCount);
}

bool TSSamplerAudioUnit::initWithComponentDescription(const audio::ComponentDescription& description,
                                                      uint32_t options, foundation::Error* error) {
    // Nothing is built if the base refuses the description, and the error is whatever the base
    // set.
    if (!AudioUnitBase::initWithComponentDescription(description, options, error)) return false;

    std::vector<std::shared_ptr<audio::Parameter>> parameters;
    for (const auto& info : tsSamplerParameters) {
        uint32_t flags = audio::parameterIsReadable | audio::parameterIsWritable;
        // Only rows that can ramp get the ramp flag; these are the rows the node sends through the
        // tree.
        if (info.canRamp()) flags |= audio::parameterCanRamp;
        parameters.push_back(audio::ParameterTree::createParameter(info.identifier, info.name, info.address,
                                                                   info.minValue, info.maxValue, info.unit,
                                                                   std::nullopt, flags));
    }
    setParameterTree(audio::ParameterTree::createTree(parameters));
    // parameters[i] was built from row i, so index i pairs each parameter with its own initial
    // value.
    for (size_t i = 0; i < parameters.size(); ++i)
        parameters[i]->setValue(tsSamplerParameters[i].initialValue);
    return true;
}

void TSSamplerAudioUnit::stopAllVoices() {
    // The dsp functions do nothing on a null kernel, so these calls have no effect before the
    // kernel exists.
    dspStopAllVoices(samplerDSP());
}
void TSSamplerAudioUnit::restartVoices() {
    dspRestartVoices(samplerDSP());
}
void TSSamplerAudioUnit::loadSampleData(SampleDataDescriptor& descriptor) {
    dspLoadSampleData(samplerDSP(), &descriptor);
}
void TSSamplerAudioUnit::loadCompressedSampleFile(const SampleFileDescriptor& descriptor) {
    dspLoadCompressedSampleFile(samplerDSP(), &descriptor);
}
void TSSamplerAudioUnit::unloadAllSamples() {
    dspUnloadAllSamples(samplerDSP());
}
void TSSamplerAudioUnit::setNoteFrequency(int noteNumber, float frequency) {
    dspSetNoteFrequency(samplerDSP(), noteNumber, frequency);
}
void TSSamplerAudioUnit::buildSimpleKeyMap() {
    dspBuildSimpleKeyMap(samplerDSP());
}
void TSSamplerAudioUnit::buildKeyMap() {
    dspBuildKeyMap(samplerDSP());
}
void TSSamplerAudioUnit::setLoopThruRelease(bool value) {
    dspSetLoopThruRelease(samplerDSP(), value);
}
void TSSamplerAudioUnit::playNote(uint8_t noteNumber, uint8_t velocity) {
    dspPlayNote(samplerDSP(), noteNumber, velocity);
}
void TSSamplerAudioUnit::stopNote(uint8_t noteNumber, bool immediate) {
    dspStopNote(samplerDSP(), noteNumber, immediate);
}
void TSSamplerAudioUnit::sustainPedal(bool down) {
    dspSustainPedal(samplerDSP(), down);
}

} // namespace tessaly
