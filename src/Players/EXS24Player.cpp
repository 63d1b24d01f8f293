/*
 * Loads exs instruments on the process-wide shared player. It registers the exs loader with the
 * sampler unit, then loads through loadUnit, which hands a sampler unit to the lambda. The lambda
 * prefers a prepared fixed-path copy below Documents over the instrument's own file.
 */
#include "Players/EXS24Player.h"

#include "Players/ExsSampler.h"
#include "Players/FixedPathInstrument.h"
#include "Sound/FileUtils.h"
#include "audio/units/SamplerUnit.h"

namespace tessaly {

const std::shared_ptr<EXS24Player>& EXS24Player::shared() {
    // A function-local static is created once, on the first call, with thread-safe initialization.
    static const auto player = std::make_shared<EXS24Player>();
    return player;
}

std::shared_ptr<audio::AudioNode> EXS24Player::loadInstrument(std::shared_ptr<Instrument> instrument) {
    registerExsSampler();
    const std::string documents = FileUtils::documentsDirectory();
    return loadUnit(std::move(instrument),
                    [&](const Instrument& exs, audio::SamplerUnit& unit) -> std::optional<foundation::Error> {
                        // preparedPath_ is overwritten on every load, so a failed preparation
                        // leaves it empty and the instrument's own file is loaded instead.
                        preparedPath_ = prepareFixedPathInstrument(exs, documents);
                        const auto path = preparedPath_ ? preparedPath_ : exs.instrumentDataPath;
                        if (!path)
                            return foundation::Error{"SamplerUnit", 2, {}, "The instrument has no EXS file."};
                        return unit.loadInstrumentFile(*path, documents);
                    });
}

} // namespace tessaly
