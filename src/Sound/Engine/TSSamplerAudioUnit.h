#pragma once

#include "Sound/Engine/SampleDataDescriptor.h"
#include "Sound/Engine/SampleFileDescriptor.h"
#include "Sound/Engine/TSSamplerDSP.h"
#include "Sound/Engine/TSSamplerParameters.h"
#include "audio/AudioUnitBase.h"

#include <array>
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

    // Plain records of the values the node last set, by address (32: rampDuration);
    // rendering never reads them.
    double& storedProperty(uint64_t address) { return storedProperties_.at(address); }

protected:
    audio::DSPKernel* initDSP(double sampleRate, int channelCount) override;

private:
    std::array<double, tsSamplerParameterCount + 1> storedProperties_ = [] {
        std::array<double, tsSamplerParameterCount + 1> recorded{};
        for (const auto& info : tsSamplerParameters)
            recorded[info.address] = info.recordedValue;
        return recorded;
    }();
};

} // namespace tessaly
