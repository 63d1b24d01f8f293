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
    std::optional<InstrumentLoadFailure> loadFailure() const override { return failure_; }

    // The unit of the current load; null before the first load and after unload().
    const std::shared_ptr<audio::SamplerUnit>& sampler() const { return sampler_; }

protected:
    // Makes a new unit and has load fill it with the instrument; once it has loaded, the unit and
    // the instrument become the player's. A failed load is logged with the sound library's own
    // words and kept, in plain ones, as the load failure; the player keeps what it had.
    using UnitLoad = std::function<std::optional<foundation::Error>(const Instrument& instrument,
                                                                    audio::SamplerUnit& unit)>;
    std::shared_ptr<audio::AudioNode> loadUnit(std::shared_ptr<Instrument> instrument, const UnitLoad& load);

private:
    std::shared_ptr<audio::SamplerUnit> sampler_;
    std::shared_ptr<Instrument> instrument_;
    std::optional<InstrumentLoadFailure> failure_;
    double transpose_ = 0.0;
};

} // namespace tessaly
