#pragma once

#include "Players/SamplerUnitPlayer.h"

#include <optional>
#include <string>

namespace tessaly {

// Plays exs sampler instruments. Before loading, the exs file is copied once per title into
// Documents/"Sounds" with its samples, its sample references pointing at that copy; the
// copy is what loads, while the instrument itself keeps pointing at the user's file.
class EXS24Player final : public SamplerUnitPlayer {
public:
    static const std::shared_ptr<EXS24Player>& shared();

    std::shared_ptr<audio::AudioNode> loadInstrument(std::shared_ptr<Instrument> instrument) override;

    // The prepared copy made for the instrument of the last load, if any.
    const std::optional<std::string>& preparedPath() const { return preparedPath_; }

private:
    std::optional<std::string> preparedPath_;
};

} // namespace tessaly
