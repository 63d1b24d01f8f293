#pragma once

#include "Sound/Engine/SampleDataDescriptor.h"
#include "Sound/Engine/SampleFileDescriptor.h"
#include "Sound/Engine/TSSamplerDSP.h"
#include "audio/AudioUnitBase.h"

#include <cstdint>

namespace tessaly {

// The sampler's audio unit: creates its kernel and its tree of 32 parameters.
class TSSamplerAudioUnit : public audio::AudioUnitBase {
public:
    bool initWithComponentDescription(const audio::ComponentDescription& description, uint32_t options,
                                      foundation::Error* error) override;

    bool canProcessInPlace() const override { return true; }
    // The kernel adds into the outputs, so they are cleared before each render.
    bool shouldClearOutputBuffer() const override { return true; }

    TSSamplerDSP* samplerDSP() const { return static_cast<TSSamplerDSP*>(dsp()); }
    // The stored property for a parameter address 0-32 (32: rampDuration).
    double& storedProperty(uint64_t address);

    void stopAllVoices();
    void restartVoices();
    void loadSampleData(SampleDataDescriptor& descriptor);
    void loadCompressedSampleFile(const SampleFileDescriptor& descriptor);
    void unloadAllSamples();
    void setNoteFrequency(int noteNumber, float frequency);
    void buildSimpleKeyMap();
    void buildKeyMap();
    void setLoopThruRelease(bool value);
    void playNote(uint8_t noteNumber, uint8_t velocity);
    void stopNote(uint8_t noteNumber, bool immediate);
    void sustainPedal(bool down);

    // Plain records of the values the node last set; rendering never reads them.
    double masterVolume = 0;
    double pitchBend = 0;
    double vibratoDepth = 0;
    double vibratoFrequency = 5;
    double voiceVibratoDepth = 0;
    double voiceVibratoFrequency = 5;
    double filterCutoff = 4;
    double filterStrength = 20;
    double filterResonance = 0;
    double glideRate = 0;
    double rampDuration = 0;
    double attackDuration = 0;
    double holdDuration = 0;
    double decayDuration = 0;
    double sustainLevel = 0;
    double releaseHoldDuration = 0;
    double releaseDuration = 0;
    double filterAttackDuration = 0;
    double filterDecayDuration = 0;
    double filterSustainLevel = 0;
    double filterReleaseDuration = 0;
    double pitchAttackDuration = 0;
    double pitchDecayDuration = 0;
    double pitchSustainLevel = 0;
    double pitchReleaseDuration = 0;
    double pitchADSRSemitones = 0;
    double restartVoiceLFO = 0;
    double filterEnable = 0;
    double loopThruRelease = 0;
    double isMonophonic = 0;
    double isLegato = 0;
    double keyTrackingFraction = 1;
    double filterEnvelopeVelocityScaling = 0;

protected:
    audio::DSPKernel* initDSP(double sampleRate, int channelCount) override;
};

} // namespace tessaly
