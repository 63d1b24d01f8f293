/*
 * Loads and drives one sampler unit for the sound-bank and exs players. A subclass's load step
 * fills a fresh unit, and only a fill without error makes that unit the one that play, stop and
 * tuning use.
 */
#include "Players/SamplerUnitPlayer.h"

#include "Players/ErrorMessage.h"
#include "audio/units/SamplerUnit.h"
#include "foundation/Log.h"

namespace tessaly {

std::shared_ptr<audio::AudioNode> SamplerUnitPlayer::loadUnit(std::shared_ptr<Instrument> instrument,
                                                              const UnitLoad& load) {
    auto unit = std::make_shared<audio::SamplerUnit>();
    // A failed fill drops only the new local unit, so the previous unit and instrument keep
    // playing.
    if (const auto error = load(*instrument, *unit)) {
        foundation::log("Error loading instrument at " + instrument->directory + ":\n" +
                        errorMessage(*error));
        failure_ = tessaly::loadFailure(*instrument, *error);
        return nullptr;
    }
    failure_.reset();
    instrument_ = std::move(instrument);
    sampler_ = std::move(unit);
    return sampler_;
}

void SamplerUnitPlayer::play(int note, double velocity) {
    if (sampler_ && note >= 0) sampler_->startNote(note, midiVelocity(velocity), 0);
}

void SamplerUnitPlayer::stop(int note) {
    if (sampler_ && note >= 0) sampler_->stopNote(note, 0);
}

void SamplerUnitPlayer::unload() {
    sampler_.reset();
}

void SamplerUnitPlayer::setTranspose(double transpose) {
    transpose_ = transpose;
    // Whole and fractional semitones alike become cents: 2.5 semitones give 250.
    if (sampler_) sampler_->setGlobalTuning(transpose * 100.0);
}

} // namespace tessaly
