#pragma once

#include "audio/AudioNode.h"
#include "audio/units/SamplerUnitSource.h"

#include "foundation/Error.h"

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace audio {

// A sampler node: one sf2/dls program or one exs instrument, played by
// note number on channel 0, with a global tuning in cents.
//
// Loading runs on the control thread before the unit is attached to an engine (each load
// makes a new unit). Notes and tuning come from the control thread at any time and reach
// the sound at the next render call.
class SamplerUnit final : public AudioNode {
public:
    // Rate assumed until an engine allocates render resources.
    static constexpr double defaultSampleRate = 44100.0;

    SamplerUnit();
    ~SamplerUnit() override;

    // Loads a program of a sound bank (sf2 or dls). Banks below 128 are melodic banks
    // (MSB 121, LSB bank mod 128); 128 and up select the percussion bank (MSB 120).
    std::optional<foundation::Error> loadSoundBank(const std::string& path, int program, int bank);

    // Makes the source of an instrument file (exs), its samples looked up with prepared copies
    // below documentsPath. The application registers the engine that plays such files; the
    // platform layer has none of its own.
    using InstrumentFileLoader = std::function<std::unique_ptr<SamplerUnitSource>(
        const std::string& path, const std::string& documentsPath, foundation::Error* error)>;
    static void setInstrumentFileLoader(InstrumentFileLoader loader);

    // Loads an instrument file through the registered loader; fails when none is registered.
    std::optional<foundation::Error> loadInstrumentFile(const std::string& path,
                                                        const std::string& documentsPath = {});

    // velocity 0-127; channel is always 0 here and is accepted for the callers' symmetry.
    void startNote(int note, int velocity, int channel = 0);
    void stopNote(int note, int channel = 0);

    // Global tuning of every note, in cents.
    void setGlobalTuning(double cents);
    double globalTuning() const { return globalTuning_; }

    // Whether an instrument has been loaded successfully.
    bool isLoaded() const { return source_ != nullptr; }

    bool allocateRenderResources(double sampleRate, int channelCount, int maximumFramesToRender) override;
    void deallocateRenderResources() override;
    void render(const RenderBuffers& buffers) override;
    bool renderResourcesAllocated() const override { return allocated_.load(std::memory_order_acquire); }

private:
    // Brings a newly loaded source to the current format and tuning.
    std::optional<foundation::Error> loaded();

    std::unique_ptr<SamplerUnitSource> source_;
    double sampleRate_ = defaultSampleRate;
    int maximumFrames_ = 4096;
    double globalTuning_ = 0.0;
    std::vector<float> scratch_;
    std::atomic<bool> allocated_{false};
};

} // namespace audio
