#pragma once

#include "Players/SamplerUnitPlayer.h"

namespace tessaly {

// Plays sf2 and dls sound banks: the instrument's preset in bank 0.
class SoundFontPlayer final : public SamplerUnitPlayer {
public:
    static const std::shared_ptr<SoundFontPlayer>& shared();

    std::shared_ptr<audio::AudioNode> loadInstrument(std::shared_ptr<Instrument> instrument) override;
};

} // namespace tessaly
