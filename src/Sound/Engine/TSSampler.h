#pragma once

#include "Sound/Engine/SampleDataDescriptor.h"
#include "Sound/Engine/SampleFileDescriptor.h"
#include "Sound/Engine/TSSampleDescriptor.h"
#include "Sound/Engine/TSSamplerAudioUnit.h"
#include "Sound/Engine/TSSamplerParameters.h"
#include "audio/AudioFile.h"
#include "audio/ComponentDescription.h"
#include "audio/Parameter.h"
#include "audio/PolyphonicNode.h"

#include <array>
#include <cstdint>
#include <memory>

namespace tessaly {

// The 32 parameter values a node starts with, by the node's property names;
// designated initializers name the ones that differ from the tree's initial values.
#define RAMPED(core) double
#define ENVELOPE(accessor) double
#define FLAG(core) bool
#define FACTOR(core) double
#define TS_SAMPLER_SETTING(property, address, identifier, name, minimum, maximum, unit, initial, recorded,   \
                           type)                                                                             \
    type property = initial;
struct TSSamplerSettings {
    TS_SAMPLER_PARAMETER_TABLE(TS_SAMPLER_SETTING)
};
#undef TS_SAMPLER_SETTING

// The node through which the system uses the polyphonic sample player: it
// registers and instantiates the sampler's audio unit in process, pushes the
// 32 parameter values into its kernel, and offers sample loading, key maps,
// notes, the pedal and one property per parameter. An engine pulls it like
// any node.
class TSSampler : public audio::PolyphonicNode {
public:
    static const audio::ComponentDescription& componentDescription();

    explicit TSSampler(const TSSamplerSettings& settings = {});

    std::shared_ptr<TSSamplerAudioUnit> internalAU;

#define TS_SAMPLER_ACCESSORS(property, address, identifier, name, minimum, maximum, unit, initial, recorded, \
                             type)                                                                           \
    type property() const {                                                                                  \
        return static_cast<type>(values_[address]);                                                          \
    }                                                                                                        \
    void set_##property(type value) {                                                                        \
        setValue(address, static_cast<double>(value));                                                       \
    }                                                                                                        \
    std::shared_ptr<audio::Parameter> property##Parameter() const {                                          \
        return parameters_[address];                                                                         \
    }
    TS_SAMPLER_PARAMETER_TABLE(TS_SAMPLER_ACCESSORS)
#undef TS_SAMPLER_ACCESSORS

    // Any parameter by address, as its property would set it.
    void setValue(uint64_t address, double value);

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

    // Appends one buffer that plays the frames of the one loaded last, under another root,
    // range, loop or points (keys of one fixed-pitch zone share their frames this way).
    void shareLastSampleData(const TSSampleDescriptor& descriptor);
    // Floats held by the loaded samples, shared frames counted once.
    int64_t loadedSampleValueCount() const;

private:
    TSSamplerDSP* dsp() const {
        return internalAU ? internalAU->samplerDSP() : nullptr;
    }

    std::array<std::shared_ptr<audio::Parameter>, tsSamplerParameterCount> parameters_;
    double rampDuration_;
    std::array<double, tsSamplerParameterCount> values_{};
};

#undef RAMPED
#undef ENVELOPE
#undef FLAG
#undef FACTOR

} // namespace tessaly
