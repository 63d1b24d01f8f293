#pragma once

#include "Sound/Engine/SampleDataDescriptor.h"
#include "Sound/Engine/SampleFileDescriptor.h"
#include "Sound/Engine/TSSampleDescriptor.h"
#include "Sound/Engine/TSSamplerAudioUnit.h"
#include "audio/AudioFile.h"
#include "audio/ComponentDescription.h"
#include "audio/Parameter.h"
#include "audio/PolyphonicNode.h"

#include <array>
#include <cstdint>
#include <memory>

namespace tessaly {

// The parameters of the node: name, address and the type of its value (bool for flags).
#define TS_SAMPLER_PARAMETERS(X)                                                                             \
    X(masterVolume, 0, double)                                                                               \
    X(pitchBend, 1, double)                                                                                  \
    X(vibratoDepth, 2, double)                                                                               \
    X(vibratoFrequency, 3, double)                                                                           \
    X(voiceVibratoDepth, 4, double)                                                                          \
    X(voiceVibratoFrequency, 5, double)                                                                      \
    X(filterCutoff, 6, double)                                                                               \
    X(filterStrength, 7, double)                                                                             \
    X(filterResonance, 8, double)                                                                            \
    X(glideRate, 9, double)                                                                                  \
    X(attackDuration, 10, double)                                                                            \
    X(holdDuration, 11, double)                                                                              \
    X(decayDuration, 12, double)                                                                             \
    X(sustainLevel, 13, double)                                                                              \
    X(releaseHoldDuration, 14, double)                                                                       \
    X(releaseDuration, 15, double)                                                                           \
    X(filterAttackDuration, 16, double)                                                                      \
    X(filterDecayDuration, 17, double)                                                                       \
    X(filterSustainLevel, 18, double)                                                                        \
    X(filterReleaseDuration, 19, double)                                                                     \
    X(filterEnable, 20, bool)                                                                                \
    X(restartVoiceLFO, 21, bool)                                                                             \
    X(pitchAttackDuration, 22, double)                                                                       \
    X(pitchDecayDuration, 23, double)                                                                        \
    X(pitchSustainLevel, 24, double)                                                                         \
    X(pitchReleaseDuration, 25, double)                                                                      \
    X(pitchADSRSemitones, 26, double)                                                                        \
    X(loopThruRelease, 27, bool)                                                                             \
    X(isMonophonic, 28, bool)                                                                                \
    X(isLegato, 29, bool)                                                                                    \
    X(keyTrackingFraction, 30, double)                                                                       \
    X(filterEnvelopeVelocityScaling, 31, double)

// The node through which the system uses the polyphonic sample player: it
// registers and instantiates the sampler's audio unit in process, pushes the
// 32 parameter values into its kernel, and offers sample loading, key maps,
// notes, the pedal and one property per parameter. An engine pulls it like
// any node.
class TSSampler : public audio::PolyphonicNode {
public:
    static const audio::ComponentDescription& componentDescription();

    TSSampler(double masterVolume, double pitchBend, double vibratoDepth, double vibratoFrequency,
              double voiceVibratoDepth, double voiceVibratoFrequency, double filterCutoff,
              double filterStrength, double filterResonance, double attackDuration, double holdDuration,
              double decayDuration, double sustainLevel, double releaseHoldDuration, double releaseDuration,
              bool restartVoiceLFO, bool filterEnable, double filterAttackDuration,
              double filterDecayDuration, double filterSustainLevel, double filterReleaseDuration,
              double pitchAttackDuration, double pitchDecayDuration, double pitchSustainLevel,
              double pitchReleaseDuration, double pitchADSRSemitones, double glideRate, bool loopThruRelease,
              bool isMonophonic, bool isLegato, double keyTracking, double filterEnvelopeVelocityScaling);

    std::shared_ptr<TSSamplerAudioUnit> internalAU;

#define TS_SAMPLER_ACCESSORS(name, address, type)                                                            \
    type name() const {                                                                                      \
        return static_cast<type>(values_[address]);                                                          \
    }                                                                                                        \
    void set_##name(type value) {                                                                            \
        setValue(address, static_cast<double>(value));                                                       \
    }                                                                                                        \
    std::shared_ptr<audio::Parameter> name##Parameter() const {                                              \
        return parameters_[address];                                                                         \
    }
    TS_SAMPLER_PARAMETERS(TS_SAMPLER_ACCESSORS)
#undef TS_SAMPLER_ACCESSORS

    double rampDuration() const {
        return rampDuration_;
    }
    void set_rampDuration(double value);

    void loadSampleFile(const TSSampleDescriptor& descriptor, const std::shared_ptr<audio::AudioFile>& file);
    void loadRawSampleData(SampleDataDescriptor descriptor);
    void loadCompressedSampleFile(const SampleFileDescriptor& descriptor);
    void unloadAllSamples();
    void setNoteFrequency(uint8_t noteNumber, double frequency);
    void buildSimpleKeyMap();
    void buildKeyMap();
    void setLoop(bool thruRelease);
    void play(uint8_t noteNumber, uint8_t velocity, uint8_t channel = 0) override;
    void stop(uint8_t noteNumber) override;
    void silence(uint8_t noteNumber);
    void sustainPedal(bool pedalDown);
    void stopAllVoices();
    void restartVoices();

private:
    void setValue(uint64_t address, double value);
    TSSamplerDSP* dsp() const {
        return internalAU ? internalAU->samplerDSP() : nullptr;
    }

    std::array<std::shared_ptr<audio::Parameter>, 32> parameters_;
    double rampDuration_;
    std::array<double, 32> values_{};
};

} // namespace tessaly
