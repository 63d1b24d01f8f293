#include "Players/SamplerUnitPlayer.h"

#include "Players/ErrorMessage.h"
#include "audio/units/SamplerUnit.h"
#include "foundation/Log.h"

namespace tessaly {

std::shared_ptr<audio::AudioNode> SamplerUnitPlayer::loadUnit(
    std::shared_ptr<Instrument> instrument,
    const std::function<std::optional<foundation::Error>(audio::SamplerUnit&)>& load) {
    instrument_ = std::move(instrument);
    sampler_ = std::make_shared<audio::SamplerUnit>();
    if (const auto error = load(*sampler_)) {
        foundation::log("Error loading instrument at " + instrument_->directory + ":\n" +
                        errorMessage(*error));
        showLoadError(errorLoadingInstrumentTitle, *error);
    }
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
    if (sampler_) sampler_->setGlobalTuning(transpose * 100.0);
}

} // namespace tessaly
