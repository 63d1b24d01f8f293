/*
 * Loads sf2 and dls banks through the shared unit-load path and adds only the step that fills the
 * unit.
 */
#include "Players/SoundFontPlayer.h"

#include "audio/units/SamplerUnit.h"

namespace tessaly {

const std::shared_ptr<SoundFontPlayer>& SoundFontPlayer::shared() {
    static const auto player = std::make_shared<SoundFontPlayer>();
    return player;
}

std::shared_ptr<audio::AudioNode> SoundFontPlayer::loadInstrument(std::shared_ptr<Instrument> instrument) {
    return loadUnit(
        std::move(instrument),
        [](const Instrument& bank, audio::SamplerUnit& unit) -> std::optional<foundation::Error> {
            // With no data path there is no bank to open, so an error is returned instead of
            // calling the unit, and loadUnit records it as the load failure.
            if (!bank.instrumentDataPath)
                return foundation::Error{"SamplerUnit", 2, {}, "The instrument has no sound bank."};
            return unit.loadSoundBank(*bank.instrumentDataPath, bank.preset, 0);
        });
}

} // namespace tessaly
