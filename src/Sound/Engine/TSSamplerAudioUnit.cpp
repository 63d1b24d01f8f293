#include "Sound/Engine/TSSamplerAudioUnit.h"

#include "Sound/Engine/TSSamplerParameters.h"

#include <vector>

namespace tessaly {

audio::DSPKernel* TSSamplerAudioUnit::initDSP(double sampleRate, int channelCount) {
    return dspCreate(sampleRate, channelCount);
}

bool TSSamplerAudioUnit::initWithComponentDescription(const audio::ComponentDescription& description,
                                                      uint32_t options, foundation::Error* error) {
    if (!AudioUnitBase::initWithComponentDescription(description, options, error)) return false;

    std::vector<std::shared_ptr<audio::Parameter>> parameters;
    for (const auto& info : tsSamplerParameters) {
        uint32_t flags = audio::parameterIsReadable | audio::parameterIsWritable;
        if (info.address <= glideRateAddress) flags |= audio::parameterCanRamp;
        parameters.push_back(audio::ParameterTree::createParameter(info.identifier, info.name, info.address,
                                                                   info.minValue, info.maxValue, info.unit,
                                                                   std::nullopt, flags));
    }
    setParameterTree(audio::ParameterTree::createTree(parameters));
    for (size_t i = 0; i < parameters.size(); ++i)
        parameters[i]->setValue(tsSamplerParameters[i].initialValue);
    return true;
}

double& TSSamplerAudioUnit::storedProperty(uint64_t address) {
    switch (address) {
    case masterVolumeAddress:
        return masterVolume;
    case pitchBendAddress:
        return pitchBend;
    case vibratoDepthAddress:
        return vibratoDepth;
    case vibratoFrequencyAddress:
        return vibratoFrequency;
    case voiceVibratoDepthAddress:
        return voiceVibratoDepth;
    case voiceVibratoFrequencyAddress:
        return voiceVibratoFrequency;
    case filterCutoffAddress:
        return filterCutoff;
    case filterStrengthAddress:
        return filterStrength;
    case filterResonanceAddress:
        return filterResonance;
    case glideRateAddress:
        return glideRate;
    case attackDurationAddress:
        return attackDuration;
    case holdDurationAddress:
        return holdDuration;
    case decayDurationAddress:
        return decayDuration;
    case sustainLevelAddress:
        return sustainLevel;
    case releaseHoldDurationAddress:
        return releaseHoldDuration;
    case releaseDurationAddress:
        return releaseDuration;
    case filterAttackDurationAddress:
        return filterAttackDuration;
    case filterDecayDurationAddress:
        return filterDecayDuration;
    case filterSustainLevelAddress:
        return filterSustainLevel;
    case filterReleaseDurationAddress:
        return filterReleaseDuration;
    case filterEnableAddress:
        return filterEnable;
    case restartVoiceLFOAddress:
        return restartVoiceLFO;
    case pitchAttackDurationAddress:
        return pitchAttackDuration;
    case pitchDecayDurationAddress:
        return pitchDecayDuration;
    case pitchSustainLevelAddress:
        return pitchSustainLevel;
    case pitchReleaseDurationAddress:
        return pitchReleaseDuration;
    case pitchADSRSemitonesAddress:
        return pitchADSRSemitones;
    case loopThruReleaseAddress:
        return loopThruRelease;
    case monophonicAddress:
        return isMonophonic;
    case legatoAddress:
        return isLegato;
    case keyTrackingAddress:
        return keyTrackingFraction;
    case filterEnvelopeVelocityScalingAddress:
        return filterEnvelopeVelocityScaling;
    default:
        return rampDuration;
    }
}

void TSSamplerAudioUnit::stopAllVoices() {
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
