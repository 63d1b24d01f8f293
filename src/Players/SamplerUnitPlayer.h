#pragma once

#include "Players/Player.h"
#include "foundation/Error.h"

#include <functional>
#include <optional>

namespace audio {
class SamplerUnit;
}

namespace tessaly {

// What the sound-bank and exs players share: one sampler unit per load, notes passed on
// unchanged on channel 0, the transposition applied as the unit's global tuning in cents.
class SamplerUnitPlayer : public Player {
public:
    std::shared_ptr<Instrument> instrument() const override { return instrument_; }
    void play(int note, double velocity) override;
    void stop(int note) override;
    void unload() override;
    double transpose() const override { return transpose_; }
    void setTranspose(double transpose) override;

    // The unit of the current load; null before the first load and after unload().
    const std::shared_ptr<audio::SamplerUnit>& sampler() const { return sampler_; }

protected:
    // Stores the instrument, makes a new unit and has load fill it. A failed load is
    // logged and shown as the "Error loading instrument" alert; the unit then stays silent.
    std::shared_ptr<audio::AudioNode>
    loadUnit(std::shared_ptr<Instrument> instrument,
             const std::function<std::optional<foundation::Error>(audio::SamplerUnit&)>& load);

private:
    std::shared_ptr<audio::SamplerUnit> sampler_;
    std::shared_ptr<Instrument> instrument_;
    double transpose_ = 0.0;
};

} // namespace tessaly
